; The demo game's executable as a real DOS program. Its load image is only
; this code; make_demo_game lays the image at the start of the demo's
; doom2.exe, fills the file up to the release's size and writes the tables at
; the release's offsets (DOS loads only the image; the rest of the file lies
; beyond it, untouched).
;
; When run, it opens its own file (its path follows the environment), and for
; each filled slot of the value list below reads the signed 32-bit value at
; the slot's file offset, and prints "<label> <value>" both on standard output
; and into DEMO.TXT beside itself. make_demo_game fills the list (labels and
; offsets of the current profile), so that the program reads whatever an
; editor wrote into the tables.
;
; Exit code 0 when every value was printed, 1 when a file could not be opened,
; read or written.

bits 16
cpu 386

SlotCount   equ 8  ; slots in the value list
LabelBytes  equ 28 ; a label, zero-terminated, in each slot
StackBytes  equ 512
PathBytes   equ 128
LineBytes   equ 64

; --- The MZ header: two paragraphs, no relocations, one segment ---
section header start=0
    db 'MZ'
    dw FileBytes % 512              ; bytes in the last page
    dw (FileBytes + 511) / 512      ; pages, the header included
    dw 0                            ; relocations
    dw 2                            ; header paragraphs
    dw (BssBytes + 15) / 16         ; paragraphs needed beyond the image
    dw (BssBytes + 15) / 16         ; and no more: DOS keeps the rest free
    dw 0                            ; SS, relative to the image
    dw StackTop                     ; SP
    dw 0                            ; checksum
    dw Start - ImageStart           ; IP
    dw 0                            ; CS, relative to the image
    dw 0x1c                         ; relocation table (empty)
    dw 0                            ; overlay number
    dd 0                            ; up to two paragraphs

section image start=32 vstart=0
ImageStart:

Start:
    mov ax, cs
    mov ds, ax
    mov [PspSegment], es

    ; The program's own path follows the environment's strings, their final
    ; zero and a word count.
    mov es, [es:0x2c]
    xor si, si
.findEnd:
    cmp word [es:si], 0
    je .foundEnd
    inc si
    jmp .findEnd
.foundEnd:
    add si, 4
    mov di, OwnPath
    mov bx, OwnPath                 ; just past the last ':' or '\'
    mov cx, PathBytes - 16          ; room left for "DEMO.TXT"
.copyPath:
    mov al, [es:si]
    mov [di], al
    inc si
    inc di
    cmp al, 0
    je .copied
    cmp al, '\'
    je .separator
    cmp al, ':'
    jne .next
.separator:
    mov bx, di
.next:
    loop .copyPath
    jmp Fail                        ; a path too long for the buffer
.copied:
    push ds
    pop es

    ; DEMO.TXT beside the program.
    mov si, OwnPath
    mov di, DemoPath
.copyDir:
    cmp si, bx
    je .addName
    movsb
    jmp .copyDir
.addName:
    mov si, DemoName
.copyName:
    lodsb
    stosb
    cmp al, 0
    jne .copyName

    mov ax, 0x3d00                  ; open the program for reading
    mov dx, OwnPath
    int 0x21
    jc Fail
    mov [OwnHandle], ax
    mov ah, 0x3c                    ; create DEMO.TXT
    xor cx, cx
    mov dx, DemoPath
    int 0x21
    jc Fail
    mov [DemoHandle], ax

    mov si, Slots
    xor cx, cx
    mov cl, [SlotsFilled]
    cmp cl, SlotCount
    jbe .eachSlot
    mov cl, SlotCount
.eachSlot:
    jcxz Done
    push cx
    call PrintSlot
    pop cx
    jc Fail
    add si, 4 + LabelBytes
    dec cx
    jmp .eachSlot

Done:
    mov bx, [DemoHandle]
    mov ah, 0x3e
    int 0x21
    jc Fail
    mov ax, 0x4c00
    int 0x21

Fail:
    mov ah, 0x40
    mov bx, 2
    mov cx, FailTextEnd - FailText
    mov dx, FailText
    int 0x21
    mov ax, 0x4c01
    int 0x21

; Reads the value of the slot at SI, writes its line to standard output and
; DEMO.TXT. Carry set on a failure.
PrintSlot:
    mov ax, 0x4200                  ; seek from the start
    mov bx, [OwnHandle]
    mov dx, [si]
    mov cx, [si + 2]
    int 0x21
    jc .done
    mov ah, 0x3f
    mov bx, [OwnHandle]
    mov cx, 4
    mov dx, Value
    int 0x21
    jc .done
    cmp ax, 4
    jne .failed

    mov di, Line                    ; the label
    push si
    add si, 4
    mov cx, LabelBytes - 1
.copyLabel:
    lodsb
    cmp al, 0
    je .labelDone
    stosb
    loop .copyLabel
.labelDone:
    pop si
    mov al, ' '
    stosb

    mov eax, [Value]                ; the value in decimal
    test eax, eax
    jns .positive
    neg eax
    mov byte [di], '-'
    inc di
.positive:
    mov ebx, 10
    xor cx, cx
.divide:
    xor edx, edx
    div ebx
    add dl, '0'
    push dx
    inc cx
    test eax, eax
    jnz .divide
.digits:
    pop ax
    stosb
    loop .digits
    mov ax, 0x0a0d
    stosw

    mov cx, di
    sub cx, Line
    mov bx, 1
    call WriteLine
    jc .done
    mov bx, [DemoHandle]
    call WriteLine
.done:
    ret
.failed:
    stc
    ret

; Writes CX bytes of Line to handle BX; carry set when not all were written.
WriteLine:
    push cx
    mov ah, 0x40
    mov dx, Line
    int 0x21
    pop cx
    jc .done
    cmp ax, cx
    je .done
    stc
.done:
    ret

DemoName:   db 'DEMO.TXT', 0
FailText:   db 'The demo game could not read itself or write DEMO.TXT.', 13, 10
FailTextEnd:

; The value list make_demo_game fills: its mark, the number of filled slots,
; then each slot's file offset (32 bits) and label.
ValueList:  db 'QUANDREL-DEMO-VALUES'
SlotsFilled: db 0
Slots:      times SlotCount * (4 + LabelBytes) db 0

ImageEnd:

; --- Not in the file: variables, buffers and the stack ---
absolute ImageEnd
PspSegment: resw 1
OwnHandle:  resw 1
DemoHandle: resw 1
Value:      resd 1
OwnPath:    resb PathBytes
DemoPath:   resb PathBytes
Line:       resb LineBytes + LabelBytes
            resb StackBytes
StackTop:

ImageBytes  equ ImageEnd - ImageStart
FileBytes   equ ImageBytes + 32
BssBytes    equ StackTop - ImageEnd
