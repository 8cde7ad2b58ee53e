#pragma once
// Shell functions for guest scripts that look a virtual Datakite's nodes up by its serial:
//   zd_nodes SERIAL    prints "sdX sgN hidrawN" of the key (nothing when it is not there)
#include <string>

namespace zdguest {

inline std::string keyNodeShellHelpers() {
    return R"sh(
# The USB device (the folder with a serial) above a sysfs node.
zd_usb_of() { p=$(readlink -f "$1"); while [ -n "$p" ] && [ ! -f "$p/serial" ]; do p=${p%/*}; done; echo "$p"; }
zd_nodes() {
  for b in /sys/block/sd*; do
    u=$(zd_usb_of "$b/device"); [ "$(cat "$u/serial" 2>/dev/null)" = "$1" ] || continue
    printf '%s %s ' "${b##*/}" "$(ls "$b/device/scsi_generic")"
  done
  for h in /sys/class/hidraw/hidraw*; do
    [ -e "$h" ] || continue
    u=$(zd_usb_of "$h/device"); [ "$(cat "$u/serial" 2>/dev/null)" = "$1" ] && printf '%s' "${h##*/}"
  done
  echo
}
)sh";
}

}  // namespace zdguest
