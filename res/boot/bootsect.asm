; Built-in boot sector of the format engine: a FAT12/FAT16 boot sector whose loader starts the
; system files "IO      SYS" and "MSDOS   SYS". The engine fills in the BPB (and replaces the
; OEM name); the values here are the template's. See bootload.inc for the load protocol:
; IO.SYS is loaded (at most its first 28 KiB) to 0070:0000 and entered there.
; Sectors are read through the BIOS disk extensions only when byte 2 is 0x0E, else by CHS.

bits 16
cpu 386
org 0x7C00

        jmp short boot_code
        nop
        db "MSWIN4.1"                   ; OEM name
        dw 512                          ; bytes per sector
        db 8                            ; sectors per cluster
        dw 1                            ; reserved sectors
        db 2                            ; FATs
        dw 512                          ; root directory entries
        dw 16353                        ; total sectors (16-bit)
        db 0xF8                         ; media descriptor
        dw 6                            ; sectors per FAT
        dw 63                           ; sectors per track
        dw 6                            ; heads
        dd 63                           ; hidden sectors
        dd 0                            ; total sectors (32-bit)
        db 0x80                         ; drive number
        db 0                            ; reserved
        db 0x29                         ; extended boot signature
        dd 0x36380FFD                   ; volume serial number
        db "NO NAME    "                ; volume label
        db "FAT12   "                   ; file system type

%if ($ - $$) != 0x3E
%error "BPB does not end at 0x3E"
%endif

ASK_EXTENSIONS equ 0
%define SEPARATE_REPLACE
%include "bootload.inc"

names           db "IO      SYSMSDOS   SYS"
msg_no_system   db "Invalid system disk", 0
msg_disk_error  db "Disk I/O error", 0
msg_replace     db 13, 10, "Replace the disk, and then press any key", 0

%if ($ - $$) > 510
%error "boot sector loader is too long"
%endif
        times 510 - ($ - $$) db 0
        dw 0xAA55
