; The instruction-mix workload as a 48K SNA snapshot for qelo-run: the
; 27-byte register header, then the 48 KB of RAM from 4000h with the mix
; program (mix.asm) at 8000h. PC comes off the stack at 7FFEh; interrupts
; are off (IFF2 0), IM 1, a white border, black ink on white paper. The file
; is exactly 49,179 bytes.
        org 4000h - 27
        db 3Fh                  ; I
        dw 0, 0, 0, 0           ; HL' DE' BC' AF'
        dw 0, 0, 0              ; HL DE BC
        dw 5C3Ah, 0             ; IY IX
        db 0                    ; IFF2
        db 0                    ; R
        dw 0                    ; AF
        dw 7FFEh                ; SP
        db 1                    ; IM
        db 7                    ; border
        ds 6144, 0              ; the screen's pixels
        ds 768, 38h             ; and attributes
        ds 7FFEh - $, 0
        dw start                ; popped into PC
        include "mix.asm"
        ds 0FFFFh - $ + 1, 0
