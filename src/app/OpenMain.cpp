#include "app/OpenMain.h"

OpenMain& OpenMain::instance() {
    static OpenMain* one = new OpenMain;  // intentionally leaked, see the header
    return *one;
}

void OpenMain::post() { emit instance().requested(); }
