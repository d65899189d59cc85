#pragma once

namespace kivo {

// Qt's own dialogs and buttons in Portuguese, like the rest of the program, whatever the locale.
// False, with a warning, when the built-in catalogue cannot be read.
bool installQtTranslations();

} // namespace kivo
