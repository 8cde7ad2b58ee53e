#pragma once
// The SDK's synchronisation and thread wrappers.
#include "sdk/support/SyncCriticalSection.h"
#include "sdk/support/SyncEvent.h"
#include "sdk/support/SyncLock.h"
#include "sdk/support/SyncMutex.h"
#include "sdk/support/WorkerThread.h"
