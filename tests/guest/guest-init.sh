#!/bin/busybox sh
# The guest's first process: file systems, modules, devices, then the command agent on the
# second serial port (or, with zd.shell=1, a shell on the console; with zd.script=PATH, that
# script on the console, then power off). The kernel command line says how many disks and HID
# interfaces to wait for (zd.disks=N zd.hidraw=N).
/bin/busybox mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
/bin/busybox --install -s /bin
export PATH=/opt/zd/bin:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs -o mode=1777 tmpfs /tmp
# Shared memory, as every Linux system has it: the program's single-instance mutex lives there.
mkdir -p /dev/shm
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
mkdir -p /root
while read -r module params; do
  insmod "/modules/$module" $params || echo "zd-guest: insmod $module failed"
done < /modules/order

disks=0
hidraw=0
script=""
for word in $(cat /proc/cmdline); do
  case $word in
    zd.disks=*) disks=${word#zd.disks=} ;;
    zd.hidraw=*) hidraw=${word#zd.hidraw=} ;;
    zd.script=*) script=${word#zd.script=} ;;
  esac
done
count() { ls -d "$@" 2>/dev/null | wc -l; }
tries=0
while [ "$(count /sys/block/sd*)" -lt "$disks" ] || [ "$(count /dev/hidraw*)" -lt "$hidraw" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ]; then
    echo "zd-guest: only $(count /sys/block/sd*) of $disks disks, $(count /dev/hidraw*) of $hidraw HID"
    break
  fi
  sleep 0.1
done
echo "zd-guest: up $(cut -d' ' -f1 /proc/uptime)s"
if grep -q 'zd.shell=1' /proc/cmdline; then
  # A person at the serial console (guest-shell.sh): a shell with job control.
  echo "zd-guest: root shell; the key's nodes: ls /dev/sd* /dev/sg* /dev/hidraw*"
  exec setsid cttyhack sh -l
fi
if [ -n "$script" ]; then
  sh "$script"
  echo "zd-guest: script ended with status $?"
  poweroff -f
fi
exec /bin/zd-agent /dev/ttyS1
