; QORDOS.COM: the kernel of the start-up disk. It offers the INT 21h services COMMAND.COM
; needs and runs COMMAND.COM.
;
; Load protocol
;   In (from QORBIO.COM): this file at 0000:2000, entered there with DL = BIOS drive and
;   CS = DS = ES = SS = 0; the volume parameters at 0000:0500 (dosdisk.inc).
;   It installs INT 20h and INT 21h, loads COMMAND.COM from the root directory into program
;   segment 1000h (the file at 1000:0100, at most 60 KiB; a program segment prefix at 1000:0000
;   with INT 20h at 0 and an empty command tail at 80h, which is also the first disk transfer
;   area) and starts it at 1000:0100 with CS = DS = ES = SS = 1000h and SP = FFFEh pointing at
;   a zero word (so a RET ends the program through INT 20h). When the program ends (INT 20h,
;   INT 21h AH=00h or 4Ch) COMMAND.COM is loaded and started again.
;
; INT 21h services (AH)
;   01h  read a key with echo -> AL          02h  write the character DL
;   07h, 08h  read a key without echo -> AL  09h  write the "$"-terminated text at DS:DX
;   0Ah  read a line into the buffer at DS:DX (byte 0: its size; byte 1: the length read;
;        then the text and a CR)
;   19h  current drive -> AL = 2 (C:)        1Ah  disk transfer area = DS:DX
;   30h  version -> AL = 7, AH = 0 (7.00)
;   3Dh  open the file named at DS:DX for reading -> AX = handle
;   3Eh  close handle BX                     3Fh  read CX bytes of handle BX to DS:DX -> AX
;   40h  write CX bytes at DS:DX to handle BX (1 and 2: the screen) -> AX
;   4Eh  find the first root entry matching DS:DX with the attributes CX -> disk transfer area
;        (21: attribute, 22: time, 24: date, 26: size, 30: name; 0-20 our search state);
;        attribute 08h finds only the volume label, otherwise hidden, system and directory
;        entries only when CX asks for them
;   4Fh  find the next one                   00h, 4Ch  end the program
;   Failures set CF with AX = 1 unknown function, 2 file not found, 4 no free handle,
;   5 access denied, 6 invalid handle, 12h no more files, 1Eh read fault.
;   Names are those of the root directory, with or without "C:" and "\"; "*" and "?" in
;   patterns; there are no subdirectories to look into.

bits 16
cpu 386
org 0x2000

SHELL_SEG       equ 0x1000
SHELL_MAX       equ 0xF000
STACK_TOP       equ 0x7000
BUFFERS_END     equ 0x6000              ; the system stack starts above this

HANDLE_COUNT    equ 4
FIRST_HANDLE    equ 5
H_USED          equ 0                   ; byte
H_FIRST         equ 2                   ; word: first cluster
H_SIZE          equ 4                   ; dword
H_POS           equ 8                   ; dword
H_CLUSTER       equ 12                  ; word: cluster holding ...
H_INDEX         equ 14                  ; word: ... this cluster of the file (0 = first)
H_LEN           equ 16

E_FUNCTION      equ 0x01
E_NOT_FOUND     equ 0x02
E_NO_HANDLE     equ 0x04
E_ACCESS        equ 0x05
E_HANDLE        equ 0x06
E_NO_MORE       equ 0x12
E_READ_FAULT    equ 0x1E

; INT 21h frame on the caller's stack (pusha, push ds, push es), addressed through BP
F_ES            equ 0
F_DS            equ 2
F_DI            equ 4
F_SI            equ 6
F_BX            equ 12
F_DX            equ 14
F_CX            equ 16
F_AX            equ 18
F_FLAGS         equ 24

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
        mov dword [fat_sector], -1
        mov dword [dir_sector], -1
        mov dword [sector_lba], -1

; Load and start COMMAND.COM; every program end comes back here.
run_shell:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, STACK_TOP
        mov ds, ax
        mov es, ax
        sti
        cld
        mov di, handles                 ; a new program has no open files
        mov cx, HANDLE_COUNT * H_LEN
        rep stosb
        mov si, shell_name
        call file_open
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
        mov word [es:0x00], 0x20CD      ; INT 20h
        mov word [es:0x02], 0xA000      ; first segment past the program's memory
        mov word [es:0x80], 0x0D00      ; empty command tail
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
.print:
        lodsb
        test al, al
        jz .halt
        call putc
        jmp .print
.halt:
        sti
        hlt
        jmp .halt

int20:
        jmp run_shell

int21:
        sti
        cld
        pusha
        push ds
        push es
        mov bp, sp
        push word 0
        pop ds
        push word 0
        pop es
        mov fs, [bp + F_DS]             ; the caller's data, for its texts and buffers
        and byte [bp + F_FLAGS], 0xFE
        mov si, functions
.find:
        cmp byte [si], 0xFF
        je .unknown
        cmp ah, [si]
        je .call
        add si, 3
        jmp .find
.call:
        call [si + 1]
.return:
        pop es
        pop ds
        popa
        iret
.unknown:
        mov ax, E_FUNCTION
        call fail
        jmp .return

functions:
        db 0x00
        dw run_shell
        db 0x01
        dw fn_read_key_echo
        db 0x02
        dw fn_write_char
        db 0x07
        dw fn_read_key
        db 0x08
        dw fn_read_key
        db 0x09
        dw fn_write_text
        db 0x0A
        dw fn_read_line
        db 0x19
        dw fn_current_drive
        db 0x1A
        dw fn_set_dta
        db 0x30
        dw fn_version
        db 0x3D
        dw fn_open
        db 0x3E
        dw fn_close
        db 0x3F
        dw fn_read
        db 0x40
        dw fn_write
        db 0x4C
        dw run_shell
        db 0x4E
        dw fn_find_first
        db 0x4F
        dw fn_find_next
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

fn_read_key_echo:
        call getc
        call putc
        jmp set_al
fn_read_key:
        call getc
        jmp set_al
fn_write_char:
        mov al, dl
        jmp putc
fn_current_drive:
        mov al, 2
        jmp set_al
fn_version:
        mov ax, 0x0007
        jmp set_ax
fn_set_dta:
        mov [dta], dx
        mov ax, fs
        mov [dta + 2], ax
        ret

fn_write_text:
        mov si, dx
.next:
        mov al, [fs:si]
        cmp al, '$'
        je .done
        call putc
        inc si
        jmp .next
.done:
        ret

fn_write:
        cmp bx, 1
        je .screen
        cmp bx, 2
        je .screen
        mov ax, E_ACCESS
        cmp bx, FIRST_HANDLE
        jae fail
        mov ax, E_HANDLE
        jmp fail
.screen:
        mov [bp + F_AX], cx
        mov si, dx
        jcxz .done
.next:
        mov al, [fs:si]
        call putc
        inc si
        loop .next
.done:
        ret

fn_read_line:
        mov es, [bp + F_DS]
        mov bx, dx
        mov cl, [es:bx]                 ; room, the final CR included
        xor ch, ch
        jcxz .done
        dec cx
        xor di, di                      ; characters so far
.key:
        call getc
        cmp al, 13
        je .enter
        cmp al, 8
        je .back
        cmp al, ' '
        jb .key
        cmp di, cx
        jae .full
        mov [es:bx + di + 2], al
        inc di
        call putc
        jmp .key
.full:
        mov al, 7
        call putc
        jmp .key
.back:
        test di, di
        jz .key
        dec di
        mov si, erase
        call puts
        jmp .key
.enter:
        mov [es:bx + di + 2], al
        mov ax, di
        mov [es:bx + 1], al
        mov al, 13
        call putc
.done:
        ret

fn_open:
        test al, 3                      ; read only: this disk is not written
        jnz .denied
        mov si, dx
        call parse_name
        mov si, pattern
        call file_open
        jc fail
        jmp set_ax
.denied:
        mov ax, E_ACCESS
        jmp fail

fn_close:
        call handle_entry
        jc fail
        mov byte [si + H_USED], 0
        ret

fn_read:
        call handle_entry
        jc fail
        mov es, [bp + F_DS]
        mov di, dx
        call file_read
        jc fail
        jmp set_ax

fn_find_first:
        mov si, dx
        call parse_name
        les di, [dta]
        mov si, pattern
        mov cx, 11
        rep movsb
        mov al, [bp + F_CX]
        stosb                           ; DTA 11: search attributes
        xor ax, ax
        stosw                           ; DTA 12: where the search goes on
        jmp find_from_dta

fn_find_next:
        push ds
        lds si, [dta]
        mov di, pattern
        mov cx, 11
        rep movsb
        pop ds

; Search on from the state in the disk transfer area and fill in what is found.
find_from_dta:
        les bx, [dta]
        mov cl, [es:bx + 11]
        mov dx, [es:bx + 12]
        push es
        push word 0
        pop es
        mov si, pattern
        call dir_search
        pop es
        jc fail
        inc dx
        mov [es:bx + 12], dx
        mov al, [di + 11]
        mov [es:bx + 21], al
        mov eax, [di + 22]              ; time and date
        mov [es:bx + 22], eax
        mov eax, [di + 28]
        mov [es:bx + 26], eax
        lea ax, [bx + 30]
        xchg ax, di
        mov si, ax
        jmp entry_name

; Write the name of the root entry at SI to ES:DI as text: "NAME.EXT", or the label's 11
; characters; trailing blanks dropped.
entry_name:
        mov cx, 8
        test byte [si + 11], 0x08
        jz .name
        mov cx, 11
.name:
        call copy_trimmed
        test byte [si + 11], 0x08
        jnz .end
        cmp byte [si + 8], ' '
        je .end
        mov al, '.'
        stosb
        add si, 8
        mov cx, 3
        call copy_trimmed
.end:
        mov byte [es:di], 0
        ret

; Copy CX characters from SI to ES:DI without the trailing blanks. Keeps SI.
copy_trimmed:
        push si
        mov bx, si
        add bx, cx
.trim:
        jcxz .done
        cmp byte [bx - 1], ' '
        jne .copy
        dec bx
        dec cx
        jmp .trim
.copy:
        rep movsb
.done:
        pop si
        ret

; FS:SI = ASCIIZ file name or pattern -> pattern = its 11-character directory form, upper case,
; "*" filling its part with "?". A drive "C:" and a leading "\" are skipped.
parse_name:
        mov di, pattern
        mov cx, 11
        mov al, ' '
        rep stosb
        cmp byte [fs:si + 1], ':'
        jne .root
        add si, 2
.root:
        mov al, [fs:si]
        cmp al, '\'
        je .skip
        cmp al, '/'
        jne .name
.skip:
        inc si
.name:
        mov di, pattern
        mov cx, 8
        call copy_part
        cmp byte [fs:si], '.'
        jne .done
        inc si
        mov di, pattern + 8
        mov cx, 3
        call copy_part
.done:
        ret

; Copy one part of a name from FS:SI to DI, at most CX characters, up to ".", a blank or the end.
copy_part:
        mov al, [fs:si]
        cmp al, '.'
        je .done
        cmp al, ' '
        jbe .done
        inc si
        jcxz copy_part                  ; longer than the field: the rest is dropped
        cmp al, '*'
        je .star
        cmp al, 'a'
        jb .store
        cmp al, 'z'
        ja .store
        sub al, 'a' - 'A'
.store:
        stosb
        dec cx
        jmp copy_part
.star:
        mov al, '?'
        rep stosb
        jmp copy_part
.done:
        ret

; From root entry DX on, find one matching the pattern at SI under the search attributes CL.
; CF clear: DX = its index, DI = the entry. CF set: AX = E_NO_MORE or E_READ_FAULT.
dir_search:
.entry:
        call root_entry
        jc .failed
        mov al, [di]
        test al, al                     ; end of the directory
        jz .no_more
        cmp al, 0xE5                    ; deleted
        je .next
        mov al, [di + 11]
        cmp al, 0x0F                    ; part of a long name
        je .next
        test al, 0x08
        jz .file
        test cl, 0x08                   ; the label only for a label search
        jz .next
        jmp .compare
.file:
        test cl, 0x08
        jnz .next
        and al, 0x16                    ; hidden, system, directory: only when asked for
        mov ah, cl
        not ah
        test al, ah
        jnz .next
.compare:
        call name_match
        je .found
.next:
        inc dx
        jmp .entry
.found:
        clc
        ret
.failed:
        cmp dx, [DP_ROOT_ENTRIES]
        jae .no_more
        mov ax, E_READ_FAULT
        stc
        ret
.no_more:
        mov ax, E_NO_MORE
        stc
        ret

; SI = 11-character name -> AX = handle of the plain file of that name, opened at its start.
; CF set: AX = error.
file_open:
        xor dx, dx
        mov cl, 0x06                    ; hidden and system files too, no directories
        call dir_search
        jc .not_found
        mov bx, handles
        mov ax, FIRST_HANDLE
.slot:
        cmp byte [bx + H_USED], 0
        je .take
        add bx, H_LEN
        inc ax
        cmp ax, FIRST_HANDLE + HANDLE_COUNT
        jb .slot
        mov ax, E_NO_HANDLE
        stc
        ret
.take:
        mov byte [bx + H_USED], 1
        mov cx, [di + 26]
        mov [bx + H_FIRST], cx
        mov [bx + H_CLUSTER], cx
        mov word [bx + H_INDEX], 0
        mov ecx, [di + 28]
        mov [bx + H_SIZE], ecx
        mov dword [bx + H_POS], 0
        clc
        ret
.not_found:
        mov ax, E_NOT_FOUND
        stc
        ret

; BX = handle -> SI = its table entry. CF set (AX = E_HANDLE) when it is not an open file.
handle_entry:
        mov ax, E_HANDLE
        mov si, bx
        sub si, FIRST_HANDLE
        jb .bad
        cmp si, HANDLE_COUNT
        jae .bad
        shl si, 4
        add si, handles
        cmp byte [si + H_USED], 0
        je .bad
        clc
        ret
.bad:
        stc
        ret

; SI = open handle entry, ES:DI = destination, CX = bytes wanted -> AX = bytes read (fewer at
; the end of the file). CF set: AX = E_READ_FAULT (unreadable sector or broken cluster chain).
file_read:
        mov [read_left], cx
        mov word [read_done], 0
.next:
        cmp word [read_left], 0
        je .done
        mov eax, [si + H_SIZE]
        sub eax, [si + H_POS]
        jbe .done
        cmp eax, 512
        jbe .remaining
        mov eax, 512
.remaining:
        mov [read_chunk], ax            ; at most what the file has left
        call position_sector
        jc .fault
        movzx bx, byte [si + H_POS]     ; offset in the sector: low 9 bits of the position
        mov bh, [si + H_POS + 1]
        and bh, 1
        mov cx, 512
        sub cx, bx
        cmp cx, [read_chunk]
        jbe .sector_limit
        mov cx, [read_chunk]
.sector_limit:
        cmp cx, [read_left]
        jbe .copy
        mov cx, [read_left]
.copy:
        push si
        lea si, [sector_buf + bx]
        sub [read_left], cx
        add [read_done], cx
        pop bx
        movzx eax, cx
        add [bx + H_POS], eax
        rep movsb
        mov si, bx
        jmp .next
.done:
        mov ax, [read_done]
        clc
        ret
.fault:
        mov ax, E_READ_FAULT
        stc
        ret

; Bring the sector holding the position of handle entry SI into sector_buf, following the
; cluster chain (from the cluster last used, or from the start when going back). CF on failure.
position_sector:
        push es
        push di
        push word 0
        pop es
        movzx ecx, byte [DP_SPC]
        shl ecx, 9                      ; bytes per cluster
        mov eax, [si + H_POS]
        xor edx, edx
        div ecx                         ; EAX = cluster of the file, EDX = offset in it
        cmp ax, [si + H_INDEX]
        jae .walk
        mov cx, [si + H_FIRST]          ; backwards: start again from the first cluster
        mov [si + H_CLUSTER], cx
        mov word [si + H_INDEX], 0
.walk:
        mov cx, ax
        mov ax, [si + H_CLUSTER]
.step:
        call cluster_valid
        jc .out
        cmp [si + H_INDEX], cx
        je .there
        call fat_next
        jc .out
        mov [si + H_CLUSTER], ax
        inc word [si + H_INDEX]
        jmp .step
.there:
        call cluster_lba
        shr edx, 9
        add eax, edx
        cmp eax, [sector_lba]
        je .out                         ; CF clear from the compare
        mov bx, sector_buf
        call disk_read
        jc .unread
        mov [sector_lba], eax
        jmp .out
.unread:
        mov dword [sector_lba], -1
.out:
        pop di
        pop es
        ret

; Screen and keyboard through the BIOS.
putc:
        pusha
        cmp al, 9
        je .tab
        mov ah, 0x0E
        xor bx, bx
        int 0x10
        popa
        ret
.tab:                                   ; blanks up to the next multiple of 8
        mov ah, 0x03
        xor bx, bx
        int 0x10
        mov ax, 0x0E20
        int 0x10
        inc dl
        test dl, 7
        jnz .tab
        popa
        ret

puts:                                   ; SI = NUL-terminated text
        lodsb
        test al, al
        jz .done
        call putc
        jmp puts
.done:
        ret

getc:                                   ; AL = next key with a character (extended keys skipped)
        xor ax, ax
        int 0x16
        test al, al
        jz getc
        ret

%include "dosdisk.inc"

shell_name      db "COMMAND COM"
msg_no_shell    db 13, 10, "Bad or missing command interpreter", 13, 10, 0
erase           db 8, " ", 8, 0

file_end:

absolute file_end                       ; buffers after the file, not part of it
dta             resd 1                  ; offset, segment
fat_sector      resd 1
dir_sector      resd 1
sector_lba      resd 1
read_left       resw 1
read_done       resw 1
read_chunk      resw 1
pattern         resb 11
alignb 16
handles         resb HANDLE_COUNT * H_LEN
fat_buf         resb 1024
dir_buf         resb 512
sector_buf      resb 512
buffers_end:

section .text
        times -(buffers_end - start + 0x2000 > BUFFERS_END) db 0   ; below the system stack
