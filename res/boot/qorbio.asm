; QORBIO.COM: the first system file of the start-up disk. It starts the system: it takes the
; volume's parameters from the boot sector, loads QORDOS.COM and hands over to it.
;
; Load protocol
;   In (from the boot record, see bootload.inc): this file at 0070:0000, DL = BIOS drive,
;   BP = 7C00h with the boot sector and its BPB at 0000:7C00; byte 7C02h is 0x0E when sectors
;   are to be read through the disk extensions; 7C18h/7C1Ah hold the CHS geometry to use.
;   The file needs only its first 28 KiB loaded, which the boot record guarantees.
;   It writes the volume parameters to 0000:0500 (dosdisk.inc), finds QORDOS.COM in the root
;   directory (a plain file, hidden or not), loads all of it to 0000:2000 (at most 16 KiB,
;   up to 5FFFh) along its cluster chain, and jumps to 0000:2000 with DL = BIOS drive,
;   CS = DS = ES = SS = 0, SP = 7000h (stack 6000h-6FFFh).
;   FAT12 or FAT16 is decided by the cluster count (below 4085: FAT12).
;
; Memory while the system runs
;   0000:0500  volume parameters          0000:0600  QORDOS.COM's tables and buffers (this
;   0000:2000  QORDOS.COM                            file was at 0700h until then)
;   0000:6000  system stack, up to 7000h  0070:0000  memory arena (see qordos.asm) up to the
;   1000:0000  COMMAND.COM's program segment (code at 1000:0100)     end that INT 12h reports

bits 16
cpu 386
org 0x0700

QORDOS_BASE     equ 0x2000
QORDOS_END      equ 0x6000
STACK_TOP       equ 0x7000

start:
        jmp 0:flat                      ; run with CS = 0, so that labels are linear addresses
flat:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, STACK_TOP
        mov ds, ax
        mov es, ax
        sti
        cld
        mov dword [fat_sector], -1
        mov dword [dir_sector], -1
        call read_parameters
        jc bad_volume
        call find_qordos
        jc missing
        call load_qordos
        jc missing
        mov dl, [DP_DRIVE]
        jmp 0:QORDOS_BASE

; Volume parameters from the boot sector at BP. CF set when they describe no FAT12/16 volume.
read_parameters:
        mov [DP_DRIVE], dl
        mov al, [bp + 0x02]
        mov [DP_METHOD], al
        mov ax, [bp + 0x18]
        mov [DP_SPT], ax
        mov ax, [bp + 0x1A]
        mov [DP_HEADS], ax
        mov al, [bp + 0x0D]
        mov [DP_SPC], al
        test al, al
        jz .bad
        cmp word [bp + 0x0B], 512       ; bytes per sector
        jne .bad

        movzx eax, word [bp + 0x0E]     ; FAT 1 = hidden + reserved
        add eax, [bp + 0x1C]
        mov [DP_FAT], eax
        movzx ecx, byte [bp + 0x10]     ; root = FAT 1 + FATs * FAT sectors
        movzx edx, word [bp + 0x16]
        imul ecx, edx
        add eax, ecx
        mov [DP_ROOT], eax
        mov [DP_FAT_SECTORS], dx
        mov cl, [bp + 0x10]
        mov [DP_FATS], cl
        mov cx, [bp + 0x11]
        mov [DP_ROOT_ENTRIES], cx
        add cx, 15
        shr cx, 4
        movzx ecx, cx
        add eax, ecx
        mov [DP_DATA], eax

        movzx edx, word [bp + 0x13]     ; clusters = (end of volume - data) / cluster size
        test dx, dx
        jnz .total
        mov edx, [bp + 0x20]
.total:
        add edx, [bp + 0x1C]
        sub edx, eax
        jbe .bad
        mov eax, edx
        xor edx, edx
        movzx ecx, byte [DP_SPC]
        div ecx
        cmp eax, 65525                  ; more is FAT32 land
        jae .bad
        mov [DP_CLUSTERS], ax
        mov byte [DP_BITS], 12
        cmp ax, 4085
        jb .done
        mov byte [DP_BITS], 16
.done:
        clc
        ret
.bad:
        stc
        ret

; DI = the root entry of QORDOS.COM. CF set when there is none (or on a disk error).
find_qordos:
        xor dx, dx
.entry:
        call root_entry
        jc .done
        cmp byte [di], 0                ; end of the directory
        je .none
        mov si, qordos_name
        call name_match
        jne .next
        test byte [di + 11], 0x18       ; not a directory, not the label
        jz .done
.next:
        inc dx
        jmp .entry
.none:
        stc
.done:
        ret

; Load the file of root entry DI to QORDOS_BASE. CF set when it is empty, too large, has a
; broken chain or cannot be read.
load_qordos:
        mov ecx, [di + 28]
        cmp ecx, QORDOS_END - QORDOS_BASE
        ja .bad
        add cx, 511
        shr cx, 9                       ; CX = sectors to load
        jz .bad
        mov ax, [di + 26]
        mov bx, QORDOS_BASE
.cluster:
        call cluster_valid
        jc .bad
        push ax
        call cluster_lba
        movzx dx, byte [DP_SPC]
.sector:
        call disk_read
        jc .failed
        add bx, 512
        inc eax
        dec cx
        jz .loaded
        dec dx
        jnz .sector
        pop ax
        call fat_next
        jnc .cluster
        ret
.loaded:
        pop ax
        clc
        ret
.failed:
        pop ax
.bad:
        stc
        ret

bad_volume:
        mov si, msg_bad_volume
        jmp stop
missing:
        mov si, msg_missing
stop:
        call print
        xor ax, ax                      ; wait for a key, then let the BIOS start again
        int 0x16
        int 0x19

print:
        lodsb
        test al, al
        jz .done
        mov ah, 0x0E
        xor bx, bx
        int 0x10
        jmp print
.done:
        ret

%include "dosdisk.inc"

qordos_name     db "QORDOS  COM"
msg_bad_volume  db 13, 10, "Not a FAT12 or FAT16 volume", 13, 10, 0
msg_missing     db 13, 10, "Cannot load QORDOS.COM", 13, 10
                db "Replace and press any key when ready", 0

file_end:

absolute file_end                       ; buffers after the file, not part of it
fat_sector      resd 1
dir_sector      resd 1
alignb 16
fat_buf         resb 1024
dir_buf         resb 512
buffers_end:

section .text
        times -(buffers_end - start + 0x0700 > QORDOS_BASE) db 0    ; below QORDOS.COM
