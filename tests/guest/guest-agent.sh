#!/bin/sh
# The guest's command agent on a serial port (the host's side is GuestMachine.cpp). It says
# "ZD-READY", then takes one request a line:
#   <id> <root|user> <seconds> <script, base64>
# runs the script with sh under that time limit, as root or as the ordinary user "user", and
# answers with the script's standard output and error, base64, and its exit status:
#   ZD-OUT <id> / lines / ZD-ERR <id> / lines / ZD-END <id> <status>
port=$1
stty -F "$port" raw -echo
exec 3<"$port" 4>"$port"
echo "ZD-READY" >&4
while read -r id who seconds script <&3; do
  echo "$script" | base64 -d > /tmp/zd-script
  chmod 0755 /tmp/zd-script
  # Each script runs in a process group of its own (its number in /tmp/zd-group): at its
  # time-out the whole group goes, so that nothing it started lives on into the next request.
  rm -f /tmp/zd-group
  if [ "$who" = user ]; then
    timeout "$seconds" setsid sh -c 'echo $$ >/tmp/zd-group; exec su -s /bin/sh user -c \
      "cd /home/user && exec sh /tmp/zd-script"' </dev/null >/tmp/zd-out 2>/tmp/zd-err
  else
    (cd /root && timeout "$seconds" setsid sh -c 'echo $$ >/tmp/zd-group; exec sh /tmp/zd-script') \
      </dev/null >/tmp/zd-out 2>/tmp/zd-err
  fi
  status=$?
  if [ $status -eq 124 ] || [ $status -eq 143 ]; then
    [ -s /tmp/zd-group ] && kill -KILL -- "-$(cat /tmp/zd-group)" 2>/dev/null
  fi
  { echo "ZD-OUT $id"; base64 /tmp/zd-out; echo "ZD-ERR $id"; base64 /tmp/zd-err
    echo "ZD-END $id $status"; } >&4
done
