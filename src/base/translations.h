#pragma once

#include <QtGlobal>

namespace brindlecap {

// Installs the program's own translations on the running application (one
// must exist). English is the base: its file holds the singular and plural
// forms of every text counted with %n, which Qt would otherwise print as
// "1 app(s)". Returns false when the embedded file could not be loaded.
bool installTranslations();

// The count handed to tr()'s plural selection, which takes an int: larger
// counts clamp, so they still pick the plural form.
int numerusCount(qint64 count);

} // namespace brindlecap
