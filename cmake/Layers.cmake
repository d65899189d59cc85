# Each layer's target exports an include root that holds only its own folder, so `#include
# "layer/File.h"` reaches a layer only through a target that links it, and an include that goes
# the wrong way fails to compile. The root is a folder of the build tree with one link in it.
function(kivo_layer_root target folder)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/root)
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
