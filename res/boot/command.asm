; COMMAND.COM: the command interpreter of the start-up disk.
;
; Load protocol: a .COM program. QORDOS.COM loads it at 1000:0100 behind its program segment
; prefix and enters it there with CS = DS = ES = SS = 1000h, SP = FFFEh; its environment
; (COMSPEC, PATH, PROMPT) is the block at PSP:2Ch. It uses the INT 21h services of QORDOS.COM,
; and INT 10h only to clear the screen.
;
; It shows a banner with the product and its version, runs C:\AUTOEXEC.BAT when the key has
; one, then shows the prompt (PROMPT, $P$G by default) and runs
;   built-in commands: DIR [files] [/W], TYPE, COPY, DEL (ERASE), REN (RENAME), MD (MKDIR),
;   CD (CHDIR), RD (RMDIR), ECHO, SET, PATH, PROMPT, PAUSE, CLS, VER, HELP; in batch files
;   also REM, GOTO, IF [NOT] EXIST / ERRORLEVEL / s1==s2, CALL and SHIFT, with %0-%9, %%
;   and %NAME% replaced and "@" keeping a line from being shown;
;   programs: NAME, NAME.COM, NAME.EXE or NAME.BAT from the current directory, then from each
;   directory of PATH; a program's exit code is the ERRORLEVEL.
; Anything else is answered "Bad command or file name". Commands are not case-sensitive.

bits 16
cpu 386
org 0x0100

%ifndef ZD_VERSION
%define ZD_VERSION 0.0
%endif
%defstr VERSION_TEXT ZD_VERSION

LINE_SIZE       equ 126
NAME_SIZE       equ 80

start:
        mov dx, msg_banner
        call print
        call set_dta
        mov byte [echo_on], 1
        mov dx, autoexec
        xor cx, cx
        mov ah, 0x4E
        int 0x21
        jc main
        mov si, autoexec
        mov di, no_args
        mov byte [call_pending], 1
        call batch_start

main:
        mov sp, 0xFFFE                  ; whatever a command left behind
        cmp byte [depth], 0
        je .interactive
        call batch_line
        jc main
        jmp .run
.interactive:
        call newline
        call show_prompt
        mov byte [line], LINE_SIZE
        mov dx, line
        mov ah, 0x0A
        int 0x21
        call newline
        mov si, line + 2
        mov di, raw
        mov cx, LINE_SIZE + 1
        rep movsb
.run:
        call run_line
        jmp main

; The line at raw (CR-terminated): % replaced in batch files, shown when ECHO is on, run.
run_line:
        mov si, raw
        cmp byte [depth], 0
        je .expanded
        call expand
        mov si, text
.expanded:
        call skip_blanks
        cmp byte [si], ':'              ; a label
        je .done
        cmp byte [si], '@'
        je .quiet
        cmp byte [depth], 0
        je .run
        cmp byte [echo_on], 0
        je .run
        cmp byte [si], 13
        je .run
        push si
        call newline
        call show_prompt
        call print_line_text
        call newline
        pop si
        jmp .run
.quiet:
        inc si
.run:
        mov byte [call_pending], 0
        jmp run_command
.done:
        ret

; The command at SI (CR-terminated).
run_command:
        call skip_blanks
        cmp byte [si], 13
        je .done
        mov di, word_buf
        call take_word
        sub si, di                      ; SI - DI: where the word started, minus word_buf
        cmp word [word_buf], 'CD'       ; "CD\", "CD..", "ECHO." written together
        jne .echo
        mov al, [word_buf + 2]
        cmp al, '.'
        je .joined
        cmp al, '\'
        jne .echo
.joined:
        add si, word_buf + 2
        mov byte [word_buf + 2], 0
        jmp .table
.echo:
        cmp dword [word_buf], 'ECHO'
        jne .whole
        cmp byte [word_buf + 4], '.'
        jne .whole
        add si, word_buf + 5
        call print_line_text
        jmp newline
.whole:
        add si, di
.table:
        mov bx, commands
.command:
        mov di, [bx]
        test di, di
        jz .external
        push si
        mov si, word_buf
        call same_text
        pop si
        je .run
        add bx, 4
        jmp .command
.run:
        call skip_blanks
        jmp [bx + 2]                    ; SI: the rest of the line
.external:
        cmp word [word_buf + 1], ':'    ; "C:" alone
        jne run_program
.done:
        ret

commands:
        dw name_dir, do_dir
        dw name_type, do_type
        dw name_copy, do_copy
        dw name_del, do_del
        dw name_erase, do_del
        dw name_ren, do_ren
        dw name_rename, do_ren
        dw name_md, do_md
        dw name_mkdir, do_md
        dw name_cd, do_cd
        dw name_chdir, do_cd
        dw name_rd, do_rd
        dw name_rmdir, do_rd
        dw name_echo, do_echo
        dw name_set, do_set
        dw name_path, do_path
        dw name_prompt, do_prompt
        dw name_pause, do_pause
        dw name_cls, do_cls
        dw name_ver, do_ver
        dw name_help, do_help
        dw name_rem, do_rem
        dw name_goto, do_goto
        dw name_if, do_if
        dw name_call, do_call
        dw name_shift, do_shift
        dw 0

; Run the program named word_buf with the rest of the line at SI as its command tail: from the
; current directory (or where its path says), then from the directories of PATH; NAME.COM,
; NAME.EXE, then NAME.BAT when the name has no extension. Found, it runs and the interpreter
; goes on at main.
run_program:
        mov [tail_text], si
        mov byte [dir_buf], 0
        call try_directory
        mov si, word_buf
        call has_path
        jc .bad
        mov si, name_path
        mov di, path_copy
        call env_copy
        jc .bad
        mov si, path_copy
.next_dir:
        cmp byte [si], 0
        je .bad
        mov di, dir_buf
.copy:
        lodsb
        test al, al
        jz .last
        cmp al, ';'
        je .end
        cmp di, dir_buf + NAME_SIZE - 14
        jae .copy
        stosb
        jmp .copy
.last:
        dec si
.end:
        cmp di, dir_buf
        je .next_dir
        cmp byte [di - 1], '\'
        je .ended
        mov al, '\'
        stosb
.ended:
        mov byte [di], 0
        push si
        call try_directory
        pop si
        jmp .next_dir
.bad:
        mov dx, msg_bad_command
        jmp print

; Try dir_buf + word_buf, with .COM, .EXE and .BAT when it has no extension.
try_directory:
        mov si, word_buf
        call has_extension
        jnc .each
        mov bx, ext_none
        jmp try_name
.each:
        mov bx, ext_com
        call try_name
        mov bx, ext_exe
        call try_name
        mov bx, ext_bat
        jmp try_name

; dir_buf + word_buf + the extension at BX into candidate; when that is a program or a batch
; file that exists, it runs, and the interpreter goes on at main.
try_name:
        mov di, candidate
        mov si, dir_buf
        call copy_z
        mov si, word_buf
        call copy_z
        mov si, bx
        call copy_z
        mov dx, candidate
        xor cx, cx
        mov ah, 0x4E
        int 0x21
        jc .absent
        mov ax, [di - 4]
        mov dx, [di - 2]
        cmp ax, '.B'
        jne .program
        cmp dx, 'AT'
        jne .absent
        mov si, candidate
        mov di, [tail_text]
        call batch_start
        jmp main
.program:
        cmp ax, '.C'
        jne .exe
        cmp dx, 'OM'
        je .run
.exe:
        cmp ax, '.E'
        jne .absent
        cmp dx, 'XE'
        jne .absent
.run:
        call exec_candidate
        jmp main
.absent:
        ret

; Execute candidate with the command tail [tail_text]; its exit code becomes ERRORLEVEL.
exec_candidate:
        mov si, [tail_text]
        mov di, tail + 1
        xor cx, cx
.copy:
        lodsb
        cmp al, 13
        je .copied
        cmp cx, LINE_SIZE - 1
        jae .copy
        cmp cx, 0
        jne .store
        cmp al, ' '                     ; the tail starts with a blank
        je .store
        mov byte [di], ' '
        inc di
        inc cx
.store:
        stosb
        inc cx
        jmp .copy
.copied:
        mov byte [di], 13
        mov [tail], cl
        mov word [exec_block], 0
        mov word [exec_block + 2], tail
        mov [exec_block + 4], ds
        mov word [exec_block + 6], blank_fcb
        mov [exec_block + 8], ds
        mov word [exec_block + 10], blank_fcb
        mov [exec_block + 12], ds
        mov bx, exec_block
        mov dx, candidate
        mov ax, 0x4B00
        int 0x21
        push cs                         ; a program may leave any segment behind
        pop ds
        push cs
        pop es
        jc .failed
        mov ah, 0x4D
        int 0x21
        mov [errorlevel], al
        jmp set_dta
.failed:
        call set_dta
        mov dx, msg_no_memory
        cmp ax, 8
        je print
        mov dx, msg_bad_format
        cmp ax, 0x0B
        je print
        mov dx, msg_bad_command
        jmp print

set_dta:
        mov dx, dta
        mov ah, 0x1A
        int 0x21
        ret

; The prompt from PROMPT ($P$G when it is not set).
show_prompt:
        mov si, name_prompt
        call env_find
        jnc .walk
        push cs
        pop es
        mov si, default_prompt
.walk:
        mov al, [es:si]
        inc si
        test al, al
        jz .done
        cmp al, '$'
        je .code
        call put_char
        jmp .walk
.code:
        mov al, [es:si]
        test al, al
        jz .done
        inc si
        or al, 0x20
        push es
        push si
        push cs
        pop es
        call prompt_code
        pop si
        pop es
        jmp .walk
.done:
        push cs
        pop es
        ret

prompt_code:                            ; AL = the letter after "$", lower case
        cmp al, 'p'
        je print_cwd
        mov si, prompt_codes
.find:
        cmp byte [si], 0
        je .none
        cmp al, [si]
        je .found
        add si, 2
        jmp .find
.found:
        mov al, [si + 1]
        cmp al, 10
        je newline
        jmp put_char
.none:
        ret

print_cwd:                              ; "C:\" and the current directory
        mov dx, text_root
        call print
        mov si, cwd_text
        xor dl, dl
        mov ah, 0x47
        int 0x21
        jmp print_z

%include "command_text.inc"
%include "command_files.inc"
%include "command_env.inc"
%include "command_batch.inc"

name_dir        db "DIR", 0
name_type       db "TYPE", 0
name_copy       db "COPY", 0
name_del        db "DEL", 0
name_erase      db "ERASE", 0
name_ren        db "REN", 0
name_rename     db "RENAME", 0
name_md         db "MD", 0
name_mkdir      db "MKDIR", 0
name_cd         db "CD", 0
name_chdir      db "CHDIR", 0
name_rd         db "RD", 0
name_rmdir      db "RMDIR", 0
name_echo       db "ECHO", 0
name_set        db "SET", 0
name_path       db "PATH", 0
name_prompt     db "PROMPT", 0
name_pause      db "PAUSE", 0
name_cls        db "CLS", 0
name_ver        db "VER", 0
name_help       db "HELP", 0
name_rem        db "REM", 0
name_goto       db "GOTO", 0
name_if         db "IF", 0
name_call       db "CALL", 0
name_shift      db "SHIFT", 0
name_not        db "NOT", 0
name_exist      db "EXIST", 0
name_errorlevel db "ERRORLEVEL", 0
name_on         db "ON", 0
name_off        db "OFF", 0
ext_com         db ".COM", 0
ext_exe         db ".EXE", 0
ext_bat         db ".BAT", 0
ext_none        db 0
all_files       db "*.*", 0
root_files      db "\*.*", 0
autoexec        db "\AUTOEXEC.BAT", 0
no_args         db 13
default_prompt  db "$P$G", 0
prompt_codes    db "g>l<b|q=$$n", "C", "_", 10, 0
blank_fcb       db 0, "           ", 0, 0, 0, 0
text_root       db "C:\$"

msg_banner      db 13, 10, "Zuzu Doduzir start-up disk, version ", VERSION_TEXT, 13, 10
                db "Type HELP for the commands.", 13, 10, "$"
msg_newline     db 13, 10, "$"
msg_bad_command db "Bad command or file name", 13, 10, "$"
msg_no_memory   db "Insufficient memory", 13, 10, "$"
msg_bad_format  db "Program too big to fit in memory", 13, 10, "$"
msg_volume      db " Volume in drive C $"
msg_is          db "is $"
msg_no_label    db "has no label$"
msg_directory   db 13, 10, " Directory of $"
msg_dir_entry   db "         <DIR>", 13, 10, "$"
msg_files       db " file(s)$"
msg_bytes       db " bytes", 13, 10, "$"
msg_copied      db " file(s) copied", 13, 10, "$"
msg_not_found   db "File not found", 13, 10, "$"
msg_parameter   db "Required parameter missing", 13, 10, "$"
msg_read_fault  db 13, 10, "Read fault", "$"
msg_write_fault db "Write fault or disk full", 13, 10, "$"
msg_onto_itself db "File cannot be copied onto itself", 13, 10, "$"
msg_access      db "Access denied", 13, 10, "$"
msg_duplicate   db "Duplicate file name or file not found", 13, 10, "$"
msg_md_failed   db "Unable to create directory", 13, 10, "$"
msg_rd_failed   db "Invalid path, not directory,", 13, 10, "or directory not empty", 13, 10, "$"
msg_cd_failed   db "Invalid directory", 13, 10, "$"
msg_echo_is     db "ECHO is $"
msg_on          db "on", 13, 10, "$"
msg_off         db "off", 13, 10, "$"
msg_pause       db "Press any key to continue . . .$"
msg_no_path     db "No Path", 13, 10, "$"
msg_env_full    db "Out of environment space", 13, 10, "$"
msg_syntax      db "Syntax error", 13, 10, "$"
msg_no_label_goto db "Label not found", 13, 10, "$"
msg_batch_missing db "Batch file missing", 13, 10, "$"
msg_version     db 13, 10, "Zuzu Doduzir start-up disk, version ", VERSION_TEXT, 13, 10
                db "DOS version $"
msg_help        db "DIR [files] [/W]  lists files and directories", 13, 10
                db "TYPE file         shows a text file", 13, 10
                db "COPY from [to]    copies files", 13, 10
                db "DEL files         deletes files", 13, 10
                db "REN file name     renames a file", 13, 10
                db "MD, CD, RD dir    makes, changes to, removes a directory", 13, 10
                db "ECHO [ON|OFF|text], PAUSE, REM   in batch files and at the prompt", 13, 10
                db "SET [name=[text]], PATH [dirs], PROMPT [text]   the environment", 13, 10
                db "IF [NOT] EXIST file | ERRORLEVEL n | a==b command", 13, 10
                db "GOTO label, CALL batch, SHIFT    in batch files", 13, 10
                db "VER          shows the version", 13, 10
                db "CLS          clears the screen", 13, 10
                db "HELP         shows this list", 13, 10, "$"

file_end:

absolute file_end                       ; data after the file, not part of it
echo_on         resb 1
errorlevel      resb 1
call_pending    resb 1
depth           resb 1                  ; batch files running (CALL nests them)
wide            resb 1
tail_text       resw 1
file_count      resw 1
byte_count      resd 1
handle_in       resw 1
handle_out      resw 1
digits          resb 10
digits_end:
exec_block      resw 7
dta             resb 44
cwd_text             resb 68
line            resb LINE_SIZE + 2
raw             resb LINE_SIZE + 2
text            resb 256
word_buf        resb NAME_SIZE
arg1            resb NAME_SIZE
arg2            resb NAME_SIZE
dir_buf         resb NAME_SIZE
candidate       resb NAME_SIZE * 2
path_copy       resb 256
if_not          resb 1
if_start        resw 1
batch_stack     resb C_SIZE * MAX_DEPTH
tail            resb LINE_SIZE + 2
buffer          resb 512
