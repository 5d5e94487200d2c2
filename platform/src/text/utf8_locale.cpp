// A UTF-8 locale for libraries that draw text in the user's locale.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {

// True when the locale the environment names (as setlocale(LC_ALL, "") reads it) is UTF-8.
bool EnvironmentLocaleIsUtf8() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    freelocale(loc);
    return utf8;
}

const char* AvailableUtf8Locale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
        if (loc == static_cast<locale_t>(0)) continue;
        freelocale(loc);
        return name;
    }
    return nullptr;
}

}  // namespace

ScopedUtf8Locale::ScopedUtf8Locale() {
    if (EnvironmentLocaleIsUtf8()) return;
    const char* name = AvailableUtf8Locale();
    if (name == nullptr) return;
    if (const char* old = std::getenv("LC_ALL")) {
        m_hadOld = true;
        m_old = old;
    }
    setenv("LC_ALL", name, 1);
    m_changed = true;
}

ScopedUtf8Locale::~ScopedUtf8Locale() {
    if (!m_changed) return;
    if (m_hadOld)
        setenv("LC_ALL", m_old.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace plat
