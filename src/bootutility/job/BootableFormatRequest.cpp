/*
 * Only the first partition's type byte changes, and only above the sector limit; boot sectors stay
 * untouched.
 */
#include "bootutility/job/BootableFormatRequest.h"

namespace bootutility::job {

void CBootableFormatRequest::AdjustLayout(uint8_t* mbr, uint8_t*) {
    if (mbr != nullptr && sectors_ > kMaxSectorsKeepingType)
        mbr[kFirstPartitionType] = kBootablePartitionType;
}

}  // namespace bootutility::job
