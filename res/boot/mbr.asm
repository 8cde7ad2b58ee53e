; Master boot record loader of a formatted key.
;
; The format engine copies bytes 0x000-0x1BD of this sector over sector 0 and writes the
; partition table itself, so code and messages end before 0x1B8 and 0x1B8-0x1BD stay zero.
;
; Protocol
;   In:  the BIOS has loaded this sector at 0000:7C00 and jumps there with DL = boot drive.
;   The loader copies itself to 0000:0600 and runs from there, so the partition's boot sector
;   can take its place at 0000:7C00.
;   It takes the one entry whose boot indicator is 0x80; any indicator other than 0x00 and
;   0x80, or two active entries, is "Invalid partition table". With no active entry it says
;   "Missing operating system" and hands over to the BIOS (INT 18h) so that the PC can start
;   from its next device.
;   The partition's first sector is read through the BIOS disk extensions (INT 13h AH=42h)
;   when AH=41h offers them, else by cylinder/head/sector. The CHS address is computed from
;   the entry's LBA with the geometry the BIOS reports (AH=08h): the entry's own CHS fields
;   are written with the key's geometry, which need not be the one the BIOS translates with
;   (a key formatted with 6 heads and 32 sectors starts at LBA 32, "head 1 sector 1" only in
;   that geometry). Only when AH=08h fails are the entry's CHS fields used.
;   A failed read (after three attempts) is "Error loading operating system"; a sector without
;   55 AA is "Missing operating system".
;   Out: jump to 0000:7C00 with DL = boot drive, DS:SI and DS:BP = the active entry (in the
;   copy at 0000:07BE...), DS = ES = SS = 0.
;   Needs a 386 or later (32-bit registers in real mode), as every PC that starts from USB.

bits 16
cpu 386
org 0x0600

RELOC       equ 0x0600
LOADED      equ 0x7C00
TABLE       equ RELOC + 0x1BE

start:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, LOADED
        mov ds, ax
        mov es, ax
        sti
        cld
        mov si, LOADED
        mov di, RELOC
        mov cx, 256
        rep movsw
        jmp 0:relocated

relocated:
        mov [drive], dl

        ; Find the one active entry.
        mov si, TABLE
        xor bx, bx
        mov cl, 4
.scan:
        mov al, [si]
        test al, al
        jz .next
        cmp al, 0x80
        jne invalid_table
        test bx, bx
        jnz invalid_table
        mov bx, si
.next:
        add si, 16
        loop .scan
        test bx, bx
        jz no_active
        mov si, bx

        ; Read its first sector over our old place at 0000:7C00.
        mov di, 3                       ; attempts
.attempt:
        pushad
        call read_boot_sector
        popad
        jnc .loaded
        pushad
        xor ax, ax                      ; reset the disk before the next attempt
        mov dl, [drive]
        int 0x13
        popad
        dec di
        jnz .attempt
        mov si, msg_load_error
        jmp fail

.loaded:
        cmp word [LOADED + 510], 0xAA55
        jne missing_os
        mov dl, [drive]
        mov bp, si
        jmp 0:LOADED

; Read the first sector of the partition of entry SI to 0000:7C00. CF set on failure.
; The caller keeps its registers (pushad); this clobbers everything.
read_boot_sector:
        mov eax, [si + 8]
        mov dl, [drive]
        push eax
        mov ah, 0x41
        mov bx, 0x55AA
        int 0x13
        pop eax
        jc .chs
        cmp bx, 0xAA55
        jne .chs
        test cl, 1                      ; fixed-disk access subset: AH=42h is there
        jz .chs

        push dword 0                    ; disk address packet, built on the stack
        push eax                        ; LBA
        push es
        push word LOADED                ; buffer 0000:7C00
        push word 1                     ; one sector
        push word 16                    ; packet size
        mov si, sp
        mov ah, 0x42
        mov dl, [drive]
        int 0x13
        lea sp, [si + 16]               ; keeps CF
        ret

.chs:
        push eax
        push es
        mov ah, 0x08
        mov dl, [drive]
        int 0x13
        pop es
        pop eax
        jc .entry_chs
        and cx, 0x3F
        jz .entry_chs
        movzx ebx, dh
        inc bx                          ; heads
        xor edx, edx
        div ecx                         ; EAX = track, DX = sector - 1
        push dx
        xor edx, edx
        div ebx                         ; EAX = cylinder, DX = head
        pop cx
        inc cx
        cmp eax, 1023
        ja .beyond
        mov dh, dl
        mov ch, al
        shl ah, 6
        or cl, ah
        jmp .read_chs
.beyond:
        stc
        ret

.entry_chs:
        mov cx, [si + 2]                ; sector and cylinder bits as the entry holds them
        mov dh, [si + 1]                ; head
.read_chs:
        mov dl, [drive]
        mov bx, LOADED
        mov ax, 0x0201
        int 0x13
        ret

no_active:
        mov si, msg_missing
        call print
        int 0x18                        ; let the BIOS try its next device
        jmp halt

invalid_table:
        mov si, msg_invalid
        jmp fail
missing_os:
        mov si, msg_missing
fail:
        call print
halt:
        sti
        hlt
        jmp halt

; Print the NUL-terminated text at SI.
print:
        lodsb
        test al, al
        jz .done
        mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
        jmp print
.done:
        ret

msg_invalid     db "Invalid partition table", 0
msg_load_error  db "Error loading operating system", 0
msg_missing     db "Missing operating system", 0

drive   equ RELOC + 0x1B7               ; in the relocated copy, after the code

%if ($ - $$) > 0x1B7
%error "master boot record code overlaps its drive byte or the disk signature"
%endif
        times 0x1BE - ($ - $$) db 0
        times 64 db 0                   ; partition table: written by the format engine
        dw 0xAA55
