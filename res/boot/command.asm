; COMMAND.COM: the command interpreter of the start-up disk.
;
; Load protocol: a .COM program. QORDOS.COM loads it at 1000:0100 behind its program segment
; prefix and enters it there with CS = DS = ES = SS = 1000h, SP = FFFEh. It uses the INT 21h
; services of QORDOS.COM, and INT 10h only to clear the screen.
;
; It shows a banner with the product and its version, then the prompt C:\> and runs
;   DIR [pattern]   the volume label and the files that are not hidden, with their sizes
;   TYPE file       the file's text (up to a Ctrl-Z)
;   VER             the product's and the DOS version
;   CLS             clears the screen
;   HELP            lists these commands
; and answers "Bad command or file name" to anything else. Commands are not case-sensitive.

bits 16
cpu 386
org 0x0100

%ifndef ZD_VERSION
%define ZD_VERSION 0.0
%endif
%defstr VERSION_TEXT ZD_VERSION

LINE_SIZE       equ 126

start:
        mov dx, msg_banner
        call print
        mov dx, dta
        mov ah, 0x1A
        int 0x21

prompt:
        mov dx, msg_prompt
        call print
        mov byte [line], LINE_SIZE
        mov dx, line
        mov ah, 0x0A
        int 0x21
        mov dx, msg_newline
        call print
        call upper_case_line
        mov si, line + 2
        call skip_blanks
        cmp byte [si], 13
        je prompt
        mov bx, commands
.command:
        mov di, [bx]
        test di, di
        jz .unknown
        call match_word
        je .run
        add bx, 4
        jmp .command
.run:
        call [bx + 2]                   ; SI: the rest of the line
        jmp prompt
.unknown:
        mov dx, msg_bad_command
        call print
        jmp prompt

commands:
        dw name_dir, do_dir
        dw name_type, do_type
        dw name_ver, do_ver
        dw name_cls, do_cls
        dw name_help, do_help
        dw 0

; DIR [pattern]
do_dir:
        call skip_blanks
        mov dx, all_files
        cmp byte [si], 13
        je .label
        mov dx, si
        call end_word
.label:
        mov [pattern], dx
        mov dx, msg_volume
        call print
        mov dx, all_files
        mov cx, 0x08
        mov ah, 0x4E
        int 0x21
        jc .no_label
        mov dx, msg_is
        call print
        mov si, dta + 30
        call print_z
        jmp .heading
.no_label:
        mov dx, msg_no_label
        call print
.heading:
        mov dx, msg_directory
        call print
        xor eax, eax
        mov [file_count], ax
        mov [byte_count], eax
        mov dx, [pattern]
        mov cx, 0x10                    ; directories too, hidden and system files not
        mov ah, 0x4E
        int 0x21
.entry:
        jc .summary
        call dir_line
        mov ah, 0x4F
        int 0x21
        jmp .entry
.summary:
        cmp word [file_count], 0
        jne .totals
        mov dx, msg_not_found
        jmp print
.totals:
        movzx eax, word [file_count]
        mov cx, 10
        call print_number
        mov dx, msg_files
        call print
        mov eax, [byte_count]
        mov cx, 15
        call print_number
        mov dx, msg_bytes
        jmp print

; One line of DIR from the disk transfer area: name, extension, size or <DIR>.
dir_line:
        inc word [file_count]
        mov si, dta + 30
        mov cx, 8
        call print_part
        mov dl, ' '
        call print_char
        cmp byte [si], '.'
        jne .extension
        inc si
.extension:
        mov cx, 3
        call print_part
        test byte [dta + 21], 0x10
        jz .size
        mov dx, msg_dir_entry
        jmp print
.size:
        mov eax, [dta + 26]
        add [byte_count], eax
        mov cx, 14
        call print_number
        mov dx, msg_newline
        jmp print

; Print the text at SI up to ".", or its end, in a field of CX characters.
print_part:
        mov al, [si]
        test al, al
        jz .pad
        cmp al, '.'
        je .pad
        mov dl, al
        call print_char
        inc si
        dec cx
        jnz print_part
        ret
.pad:
        jcxz .done
.blank:
        mov dl, ' '
        call print_char
        loop .blank
.done:
        ret

; TYPE file
do_type:
        call skip_blanks
        cmp byte [si], 13
        jne .open
        mov dx, msg_parameter
        jmp print
.open:
        mov dx, si
        call end_word
        mov ax, 0x3D00
        int 0x21
        jnc .opened
        mov dx, msg_not_found
        jmp print
.opened:
        mov bx, ax
.chunk:
        mov cx, 512
        mov dx, buffer
        mov ah, 0x3F
        int 0x21
        jc .fault
        test ax, ax
        jz .close
        mov cx, ax
        mov di, buffer
        mov al, 0x1A                    ; Ctrl-Z ends a text
        repne scasb
        jne .write
        dec di
        mov cx, di
        sub cx, buffer
        call write_buffer
        jmp .close
.write:
        mov cx, di
        sub cx, buffer
        call write_buffer
        jmp .chunk
.fault:
        mov dx, msg_read_fault
        call print
.close:
        mov ah, 0x3E
        int 0x21
        ret

write_buffer:                           ; CX bytes of buffer to the screen
        push bx
        mov bx, 1
        mov dx, buffer
        mov ah, 0x40
        int 0x21
        pop bx
        ret

do_ver:
        mov dx, msg_version
        call print
        mov ah, 0x30
        int 0x21
        push ax
        movzx eax, al
        xor cx, cx
        call print_number
        mov dl, '.'
        call print_char
        pop ax
        mov al, ah
        aam                             ; two digits of the minor version
        add ax, '00'
        push ax
        mov dl, ah
        call print_char
        pop dx
        call print_char
        mov dx, msg_newline
        jmp print

do_cls:
        mov ah, 0x0F                    ; setting the current video mode again clears it
        int 0x10
        xor ah, ah
        int 0x10
        ret

do_help:
        mov dx, msg_help
        jmp print

; Helpers.

print:                                  ; DX = "$"-terminated text
        mov ah, 0x09
        int 0x21
        ret

print_char:                             ; DL
        mov ah, 0x02
        int 0x21
        ret

print_z:                                ; SI = NUL-terminated text
        lodsb
        test al, al
        jz .done
        mov dl, al
        call print_char
        jmp print_z
.done:
        ret

; EAX in decimal, right-aligned in a field of CX characters (no padding when CX is 0).
print_number:
        mov di, digits_end
        mov ebx, 10
.digit:
        xor edx, edx
        div ebx
        add dl, '0'
        dec di
        mov [di], dl
        test eax, eax
        jnz .digit
        mov ax, digits_end
        sub ax, di                      ; number of digits
.pad:
        cmp cx, ax
        jbe .digits
        mov dl, ' '
        push ax
        call print_char
        pop ax
        dec cx
        jmp .pad
.digits:
        mov si, di
.out:
        cmp si, digits_end
        je .done
        mov dl, [si]
        call print_char
        inc si
        jmp .out
.done:
        ret

skip_blanks:                            ; SI past blanks
        cmp byte [si], ' '
        jne .done
        inc si
        jmp skip_blanks
.done:
        ret

end_word:                               ; the word at SI ends with a NUL at its first blank
        push si
.next:
        cmp byte [si], ' '
        jbe .end
        inc si
        jmp .next
.end:
        mov byte [si], 0
        pop si
        ret

; ZF set when the word at SI is the NUL-terminated name at DI; SI is then past it.
match_word:
        push si
.next:
        mov al, [di]
        test al, al
        jz .end
        cmp al, [si]
        jne .no
        inc si
        inc di
        jmp .next
.end:
        cmp byte [si], ' '
        ja .no
        add sp, 2                       ; keep SI past the word
        cmp al, al
        ret
.no:
        pop si
        or al, 1                        ; ZF clear
        ret

upper_case_line:
        movzx cx, byte [line + 1]
        mov si, line + 2
        jcxz .done
.next:
        mov al, [si]
        cmp al, 'a'
        jb .keep
        cmp al, 'z'
        ja .keep
        sub byte [si], 'a' - 'A'
.keep:
        inc si
        loop .next
.done:
        ret

name_dir        db "DIR", 0
name_type       db "TYPE", 0
name_ver        db "VER", 0
name_cls        db "CLS", 0
name_help       db "HELP", 0
all_files       db "*.*", 0

msg_banner      db 13, 10, "Zuzu Doduzir start-up disk, version ", VERSION_TEXT, 13, 10
                db "Type HELP for the commands.", 13, 10, "$"
msg_prompt      db 13, 10, "C:\>$"
msg_newline     db 13, 10, "$"
msg_bad_command db "Bad command or file name", 13, 10, "$"
msg_volume      db " Volume in drive C $"
msg_is          db "is $"
msg_no_label    db "has no label$"
msg_directory   db 13, 10, " Directory of C:\", 13, 10, 13, 10, "$"
msg_dir_entry   db "         <DIR>", 13, 10, "$"
msg_files       db " file(s)$"
msg_bytes       db " bytes", 13, 10, "$"
msg_not_found   db "File not found", 13, 10, "$"
msg_parameter   db "Required parameter missing", 13, 10, "$"
msg_read_fault  db 13, 10, "Read fault", "$"
msg_version     db 13, 10, "Zuzu Doduzir start-up disk, version ", VERSION_TEXT, 13, 10
                db "DOS version $"
msg_help        db "DIR [files]  lists the files and the volume label", 13, 10
                db "TYPE file    shows a text file", 13, 10
                db "VER          shows the version", 13, 10
                db "CLS          clears the screen", 13, 10
                db "HELP         shows this list", 13, 10, "$"

file_end:

absolute file_end                       ; data after the file, not part of it
pattern         resw 1
file_count      resw 1
byte_count      resd 1
digits          resb 10
digits_end:
dta             resb 43
line            resb LINE_SIZE + 2
buffer          resb 512
