# The oracle in a web page, built with Emscripten: the program alone, without the phrase editor, the
# tests or an installer, in a static folder KIVO_WEB_PAGE that any static host serves.
set(KIVO_WEB_PAGE "${CMAKE_BINARY_DIR}/page" CACHE PATH "The folder of the page and what it loads")

# The store reports its errors as exceptions, which Qt for WebAssembly builds without.
add_compile_options(-fexceptions)
# The page's script lays out the program's folder, with the phrase file it keeps, before the program
# starts, and its environment, with the scale the screen is drawn at; it reads the program's answers.
set(QT_WASM_EXTRA_EXPORTED_METHODS FS,ENV,addRunDependency,removeRunDependency,UTF8ToString)

# Qt's own link options turn the catching of exceptions off; a library item comes after them all.
function(kivo_web_exceptions target)
    target_link_libraries(${target} PRIVATE -sDISABLE_EXCEPTION_CATCHING=0)
endfunction()

# The database builder runs under node at build time, on the build's own files.
function(kivo_web_tool target)
    kivo_web_exceptions(${target})
    target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
        -sWASM_ASYNC_COMPILATION=0)
endfunction()

# The page: index.html and its script, the program, and the phrase file it starts with.
function(kivo_web_page target)
    kivo_web_exceptions(${target})
    # A modal dialog waits in a nested event loop, and the credits' opening between its steps: only
    # Asyncify lets the page hand the browser back its event loop meanwhile. The folder's size is
    # what a visit loads, so it is optimised for size.
    target_link_options(${target} PRIVATE -sASYNCIFY -Os -lidbfs.js)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KIVO_WEB_PAGE}")
    set(sources ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js)
    add_custom_command(
        OUTPUT ${KIVO_WEB_PAGE}/index.html ${KIVO_WEB_PAGE}/page.js ${KIVO_WEB_PAGE}/Kivo.mdb
        COMMAND ${CMAKE_COMMAND} -E copy ${sources} ${CMAKE_BINARY_DIR}/Kivo.mdb ${KIVO_WEB_PAGE}
        DEPENDS ${sources} ${CMAKE_BINARY_DIR}/Kivo.mdb
        COMMENT "Laying out the page in ${KIVO_WEB_PAGE}")
    add_custom_target(kivo-page ALL DEPENDS ${KIVO_WEB_PAGE}/index.html)
endfunction()
