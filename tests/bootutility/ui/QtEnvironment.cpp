// One QApplication for the whole test program, on Qt's offscreen platform.
#include "skinlib/QtTestApp.h"

namespace {
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp);
}
