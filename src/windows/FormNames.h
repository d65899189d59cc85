#pragma once

#include <QString>

// The program's four forms by name, so that a window opens another through the forms runtime
// without including it, and a misspelt name fails to compile.
namespace kivo::formNames {

inline const QString Form1 = QStringLiteral("Form1");
inline const QString Frmcarrega = QStringLiteral("Frmcarrega");
inline const QString FrmConfig = QStringLiteral("FrmConfig");
inline const QString frmAbout = QStringLiteral("frmAbout");

} // namespace kivo::formNames
