; Boot record of the start-up disk (resource 214): a DOS 7.0 family FAT boot sector of our own.
; The format engine keeps the jump and the OEM name and fills in the BPB (geometry, sizes,
; serial number, label, file system type), FAT16 or FAT12. The loader starts "QORBIO  COM" and
; requires "QORDOS  COM" beside it; see bootload.inc for the load protocol: QORBIO.COM is
; loaded (at most its first 28 KiB) to 0070:0000 and entered there. Sectors are read through
; the BIOS disk extensions whenever the BIOS offers them, by CHS otherwise.

bits 16
cpu 386
org 0x7C00

        jmp short boot_code
        nop
        db "QOR  7.0"                   ; OEM name
        dw 512                          ; bytes per sector
        db 4                            ; sectors per cluster
        dw 1                            ; reserved sectors
        db 2                            ; FATs
        dw 512                          ; root directory entries
        dw 0                            ; total sectors (16-bit): see the 32-bit field
        db 0xF8                         ; media descriptor
        dw 128                          ; sectors per FAT
        dw 63                           ; sectors per track
        dw 6                            ; heads
        dd 63                           ; hidden sectors
        dd 131009                       ; total sectors (32-bit): a 64 MiB key
        db 0x80                         ; drive number
        db 0                            ; reserved
        db 0x29                         ; extended boot signature
        dd 0                            ; volume serial number
        db "NO NAME    "                ; volume label
        db "FAT16   "                   ; file system type

%if ($ - $$) != 0x3E
%error "BPB does not end at 0x3E"
%endif

ASK_EXTENSIONS equ 1
%include "bootload.inc"

names           db "QORBIO  COMQORDOS  COM"
msg_no_system:
msg_disk_error  db "Non-System disk or disk error", 13, 10
                db "Replace and press any key when ready", 0

%if ($ - $$) > 510
%error "boot record loader is too long"
%endif
        times 510 - ($ - $$) db 0
        dw 0xAA55
