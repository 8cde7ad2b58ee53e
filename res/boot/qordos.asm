; QORDOS.COM: the kernel of the start-up disk. It offers the INT 21h services of DOS that
; ordinary real-mode programs use, on the FAT12 or FAT16 volume it was started from, and runs
; COMMAND.COM.
;
; Load protocol
;   In (from QORBIO.COM): this file at 0000:2000 (code and constants, at most 16 KiB, up to
;   5FFFh), entered there with DL = BIOS drive and CS = DS = ES = SS = 0; the volume parameters
;   at 0000:0500 (dosdisk.inc). It keeps its buffers and tables at 0000:0600-1FFF, where
;   QORBIO.COM was, and its stack at 6000h-6FFFh.
;   It installs INT 20h and INT 21h, lays out the memory arena (below) and loads COMMAND.COM
;   from the root directory into program segment 1000h (the file at 1000:0100, at most 60 KiB)
;   and starts it there with CS = DS = ES = SS = 1000h and SP = FFFEh pointing at a zero word
;   (so a RET ends the program through INT 20h). When COMMAND.COM itself ends, the arena is laid
;   out again and COMMAND.COM is loaded and started again.
;
; Memory arena: blocks of paragraphs, each behind a header paragraph (byte 0: "M", or "Z" for
;   the last block; word 1: the owner's program segment, 0 when free; word 3: the size in
;   paragraphs). It starts at segment 0700h and ends where the conventional memory that INT 12h
;   reports ends. At start: the environment of COMMAND.COM (0701h, 512 bytes), free space,
;   COMMAND.COM (1000h-1FFFh), and the free rest from 2001h on, where programs go.
;
; Programs: 4Bh loads a .COM file (at PSP:0100, in the largest free block) or an MZ .EXE
;   file (its image at PSP+10h, relocated; memory from its minimum and maximum allocation) with a
;   program segment prefix: INT 20h at 0, the end of its memory at 2, the parent at 16h, the
;   environment at 2Ch (a copy of the parent's unless one is given, followed by a word 1 and the
;   program's full name), the parent's stack at 2Eh, the parent's disk transfer area at 44h,
;   INT 21h/RETF at 50h, blank FCBs at 5Ch and 6Ch, the command tail at 80h (also the
;   disk transfer area). The program's files are closed and its memory freed when it ends
;   (INT 20h, 21h AH=00h or 4Ch); 4Dh tells the parent its exit code.
;
; INT 21h services (AH)
;   01h 02h 06h 07h 08h 09h 0Ah 0Bh 0Ch  keyboard and screen
;   0Eh 19h 3Bh 47h  drive C: and the current directory   1Ah 2Fh  disk transfer area
;   25h 35h  interrupt vectors   2Ah 2Ch  date and time   30h  version 7.00
;   3Ch 3Dh 3Eh 3Fh 40h 41h 42h 43h 56h  files by handle (0-2: the console, 3-4: nothing)
;   39h 3Ah  make and remove a directory   4Eh 4Fh  find files (DTA 0-20: the search state;
;   21: attribute, 22: time, 24: date, 26: size, 30: name); attribute 08h finds only the volume
;   label, otherwise hidden, system and directory entries only when asked for
;   48h 49h 4Ah  memory   4Bh (AL=00h)  load and execute   00h 4Ch  end   4Dh  exit code
;   Failures set CF with AX = a DOS error code; any other function gives error 1.
;   Names may carry "C:", a path from the root ("\") or from the current directory, "." and
;   ".."; "*" and "?" in patterns. Writes reach the disk when a file is closed: its data, the
;   FAT (every copy) and its directory entry; directory changes are written at once.

bits 16
cpu 386
org 0x2000

%define DISK_WRITES

SHELL_SEG       equ 0x1000
SHELL_MAX       equ 0xF000
STACK_TOP       equ 0x7000
CODE_END        equ 0x6000              ; the system stack starts here
LOW_DATA        equ 0x0600              ; tables and buffers, up to 2000h
ARENA           equ 0x0700              ; first block header of the memory arena
ENV_PARAS       equ 0x20
SHELL_HEADER    equ SHELL_SEG - 1
PROGRAMS        equ 0x2000              ; header of the free block behind COMMAND.COM

HANDLE_COUNT    equ 8
FIRST_HANDLE    equ 5
H_USED          equ 0                   ; byte
H_DIRTY         equ 1                   ; byte: the directory entry needs writing
H_FIRST         equ 2                   ; word: first cluster
H_SIZE          equ 4                   ; dword
H_POS           equ 8                   ; dword
H_CLUSTER       equ 12                  ; word: cluster holding ...
H_INDEX         equ 14                  ; word: ... this cluster of the file (0 = first)
H_DIR_LBA       equ 16                  ; dword: sector of the directory entry
H_DIR_OFF       equ 20                  ; word: its offset in that sector
H_OWNER         equ 22                  ; word: program segment that opened it
H_LEN           equ 32

E_FUNCTION      equ 0x01
E_NOT_FOUND     equ 0x02
E_PATH          equ 0x03
E_NO_HANDLE     equ 0x04
E_ACCESS        equ 0x05
E_HANDLE        equ 0x06
E_ARENA         equ 0x07
E_MEMORY        equ 0x08
E_BLOCK         equ 0x09
E_FORMAT        equ 0x0B
E_DRIVE         equ 0x0F
E_CURRENT_DIR   equ 0x10
E_NO_MORE       equ 0x12
E_READ_FAULT    equ 0x1E

A_READ_ONLY     equ 0x01
A_LABEL         equ 0x08
A_DIRECTORY     equ 0x10
A_ARCHIVE       equ 0x20

; INT 21h frame (pusha, push ds, push es over the interrupt's IP, CS, FLAGS); handlers see a
; copy of it on the system stack, addressed through BP
F_ES            equ 0
F_DS            equ 2
F_DI            equ 4
F_SI            equ 6
F_BX            equ 12
F_DX            equ 14
F_CX            equ 16
F_AX            equ 18
F_FLAGS         equ 24
FRAME           equ 26

start:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, STACK_TOP
        mov ds, ax
        mov es, ax
        mov word [0x20 * 4], int20
        mov word [0x20 * 4 + 2], ax
        mov word [0x21 * 4], int21
        mov word [0x21 * 4 + 2], ax
        sti
        cld
        mov di, LOW_DATA                ; all tables and caches empty
        mov cx, low_end - LOW_DATA
        rep stosb
        mov eax, -1
        mov [fat_sector], eax
        mov [dir_sector], eax
        mov [sector_lba], eax
        mov word [free_hint], 2

; Lay out the arena and start COMMAND.COM; it comes back here when it ends.
run_shell:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, STACK_TOP
        mov ds, ax
        mov es, ax
        sti
        cld
        mov di, handles                 ; a new shell has no open files
        mov cx, HANDLE_COUNT * H_LEN
        rep stosb
        mov [cur_dir], ax
        mov [cur_path], al
        int 0x12                        ; KiB of conventional memory
        shl ax, 6
        sub ax, PROGRAMS + 1
        mov dx, ax
        mov ax, ARENA
        mov bx, SHELL_SEG
        mov cx, ENV_PARAS
        call make_block
        mov cx, SHELL_HEADER - ARENA - ENV_PARAS - 2
        xor bx, bx
        call make_block
        mov bx, SHELL_SEG
        mov cx, PROGRAMS - SHELL_SEG
        call make_block
        xor bx, bx
        mov cx, dx
        call make_block
        mov byte [es:0], 'Z'
        mov ax, ARENA + 1               ; the shell's environment
        mov es, ax
        xor di, di
        mov si, shell_env
        mov cx, shell_env_end - shell_env
        rep movsb
        mov al, 0
        mov cx, ENV_PARAS * 16 - (shell_env_end - shell_env)
        rep stosb
        mov word [cur_psp], SHELL_SEG
        mov ax, SHELL_SEG
        call clear_psp
        mov word [es:0x02], PROGRAMS
        mov word [es:0x16], SHELL_SEG   ; its own parent
        mov word [es:0x2C], ARENA + 1

        push word 0
        pop es
        mov word [path_dir], 0
        mov si, shell_name
        mov di, pattern
        mov cx, 11
        rep movsb
        mov cl, 0x06
        call find_first_entry
        jc .missing
        call handle_open
        jc .missing
        mov bx, ax
        call handle_entry
        cmp dword [si + H_SIZE], SHELL_MAX
        ja .missing
        push SHELL_SEG
        pop es
        mov di, 0x0100
        mov cx, SHELL_MAX
        call file_read
        jc .missing
        mov byte [si + H_USED], 0
        mov word [dta], 0x0080
        mov word [dta + 2], SHELL_SEG
        mov word [es:0xFFFE], 0
        cli
        mov ax, SHELL_SEG
        mov ss, ax
        mov sp, 0xFFFE
        mov ds, ax
        sti
        jmp SHELL_SEG:0x0100
.missing:
        mov si, msg_no_shell
        call puts
.halt:
        sti
        hlt
        jmp .halt

; A block header at segment AX: "M", owner BX, size CX paragraphs. -> ES = that header, AX =
; the header after the block.
make_block:
        mov es, ax
        mov byte [es:0], 'M'
        mov [es:1], bx
        mov [es:3], cx
        add ax, cx
        inc ax
        ret

; A program segment prefix at segment AX, cleared, with INT 20h, INT 21h/RETF, blank FCBs and
; an empty command tail. -> ES = AX. Keeps other registers.
clear_psp:
        push di
        push cx
        push ax
        mov es, ax
        xor di, di
        xor ax, ax
        mov cx, 128
        rep stosw
        mov word [es:0x00], 0x20CD
        mov word [es:0x50], 0x21CD
        mov byte [es:0x52], 0xCB
        mov di, 0x5D
        mov al, ' '
        mov cx, 11
        rep stosb
        mov di, 0x6D
        mov cx, 11
        rep stosb
        mov byte [es:0x81], 13
        pop ax
        pop cx
        pop di
        ret

int20:
        mov ax, 0x4C00
int21:
        sti
        cld
        pusha
        push ds
        push es
        mov [cs:user_sp], sp            ; handlers run on the system stack, with a copy of
        mov [cs:user_ss], ss            ; the frame that goes back when they return
        mov si, sp
        push ss
        pop ds
        xor ax, ax
        mov es, ax
        mov ss, ax
        mov sp, STACK_TOP - FRAME
        mov di, sp
        mov cx, FRAME / 2
        rep movsw
        mov ds, cx
        mov bp, sp
        mov ax, [bp + F_AX]
        mov cx, [bp + F_CX]
        mov si, [bp + F_SI]
        mov di, [bp + F_DI]
        mov fs, [bp + F_DS]             ; the caller's data, for its texts and buffers
        and byte [bp + F_FLAGS], 0xFE
        mov bx, functions
.find:
        cmp byte [bx], 0xFF
        je .unknown
        cmp ah, [bx]
        je .call
        add bx, 3
        jmp .find
.call:
        mov bx, [bx + 1]
        mov [handler], bx
        mov bx, [bp + F_BX]
        call [handler]
        jmp int21_return
.unknown:
        mov ax, E_FUNCTION
        call fail

int21_return:
        mov si, bp
        les di, [user_sp]
        mov cx, FRAME / 2
        rep movsw
        cli
        mov ss, [user_ss]
        mov sp, [user_sp]
        pop es
        pop ds
        popa
        iret

functions:
        db 0x00
        dw fn_end_zero
        db 0x01
        dw fn_read_key_echo
        db 0x02
        dw fn_write_char
        db 0x06
        dw fn_direct_console
        db 0x07
        dw fn_read_key
        db 0x08
        dw fn_read_key
        db 0x09
        dw fn_write_text
        db 0x0A
        dw fn_read_line
        db 0x0B
        dw fn_input_status
        db 0x0C
        dw fn_flush_input
        db 0x0E
        dw fn_select_drive
        db 0x19
        dw fn_current_drive
        db 0x1A
        dw fn_set_dta
        db 0x25
        dw fn_set_vector
        db 0x2A
        dw fn_get_date
        db 0x2C
        dw fn_get_time
        db 0x2F
        dw fn_get_dta
        db 0x30
        dw fn_version
        db 0x35
        dw fn_get_vector
        db 0x39
        dw fn_mkdir
        db 0x3A
        dw fn_rmdir
        db 0x3B
        dw fn_chdir
        db 0x3C
        dw fn_create
        db 0x3D
        dw fn_open
        db 0x3E
        dw fn_close
        db 0x3F
        dw fn_read
        db 0x40
        dw fn_write
        db 0x41
        dw fn_delete
        db 0x42
        dw fn_seek
        db 0x43
        dw fn_attributes
        db 0x47
        dw fn_get_cwd
        db 0x48
        dw fn_alloc
        db 0x49
        dw fn_free
        db 0x4A
        dw fn_resize
        db 0x4B
        dw fn_exec
        db 0x4C
        dw fn_end
        db 0x4D
        dw fn_exit_code
        db 0x4E
        dw fn_find_first
        db 0x4F
        dw fn_find_next
        db 0x56
        dw fn_rename
        db 0xFF

; Results into the caller's registers.
set_al:
        mov [bp + F_AX], al
        ret
set_ax:
        mov [bp + F_AX], ax
        ret
fail:                                   ; AX = error code
        mov [bp + F_AX], ax
        or byte [bp + F_FLAGS], 1
        ret
fail_function:
        mov ax, E_FUNCTION
        jmp fail

%include "qordos_console.inc"
%include "qordos_files.inc"
%include "qordos_fat.inc"
%include "qordos_programs.inc"
%include "dosdisk.inc"

shell_name      db "COMMAND COM"
shell_env       db "COMSPEC=C:\COMMAND.COM", 0, "PATH=C:\", 0, "PROMPT=$P$G", 0, 0
shell_env_end:
msg_no_shell    db 13, 10, "Bad or missing command interpreter", 13, 10, 0
erase           db 8, " ", 8, 0
dot_name        db ".          "
dotdot_name     db "..         "

file_end:
        times -(file_end - start + 0x2000 > CODE_END) db 0      ; below the system stack

absolute LOW_DATA                       ; tables and buffers, not part of the file
user_sp         resw 1                  ; the caller's stack inside INT 21h (offset, segment)
user_ss         resw 1
handler         resw 1
dta             resd 1                  ; offset, segment
cur_psp         resw 1
exit_code       resw 1
fat_sector      resd 1
dir_sector      resd 1
sector_lba      resd 1
fat_dirty       resb 1
sector_dirty    resb 1
extend          resb 1                  ; position_sector may grow the file
free_hint       resw 1
cc_start        resw 1                  ; chain_cluster's last walk
cc_n            resw 1
cc_cluster      resw 1
io_left         resw 1
io_done         resw 1
io_chunk        resw 1
io_buffer       resw 1
cur_dir         resw 1                  ; first cluster of the current directory, 0: root
path_dir        resw 1                  ; parse_path: the directory of the last name
search_dir      resw 1
found_lba       resd 1                  ; an entry's place, kept across other reads
found_off       resw 1
found_dir       resw 1
exec_entry      resd 1
exec_stack      resd 1
exec_handle     resw 1
exec_env        resw 1
exec_psp        resw 1
exec_load       resw 1
exec_paras      resw 1
exec_most       resw 1
exec_source     resw 1
pattern         resb 12
pattern2        resb 12
cur_path        resb 68                 ; "SUB\DIR", no drive, no leading "\"
walk_path       resb 68
exec_name       resb 80
exec_header     resb 28
alignb 16
handles         resb HANDLE_COUNT * H_LEN
fat_buf         resb 1024
dir_buf         resb 512
sector_buf      resb 512
exec_buf        resb 512
low_end:

section .text
        times -(low_end > 0x2000) db 0
