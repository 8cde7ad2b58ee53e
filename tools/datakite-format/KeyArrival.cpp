#include "KeyArrival.h"

#include "sdk/discovery/DevicePollThread.h"
#include "sdk/discovery/SdkInit.h"
#include "toollib/UIDocument.h"

namespace dkformat {

KeyArrival::KeyArrival() {
    // The window's accepted vendor and product come from the UI description.
    toollib::GetUIDocument();
    toollib::LoadUIDocument(toollib::kUIDocumentResourceId);
    sdk::SdkInit();
    arrival_.Start(bootutility::job::AcceptedTextsOfUIDocument());
    watching_ = sdk::CDevicePollThread::Instance().Implementation() != nullptr;
}

KeyArrival::~KeyArrival() {
    arrival_.Stop();
    sdk::SdkFini();
    toollib::ReleaseUIDocument();
}

}  // namespace dkformat
