; Multicolour: the attribute of the top left character cell is rewritten
; before the ULA reads each of its eight pixel lines, paper 0 to 7, so the
; cell shows eight colours where the attribute memory holds one. The
; interrupt (IM 2 through a table of 0xFD at 0xFE00) starts each frame's
; writes at the same T-state; each write lands about 70 T-states before
; the ULA reads its line (14338 + 224 n on the 48K), in the right border
; of the line before, where no contention delays it.
        org 32768

start:  di
        include "beam_frame.inc"
        ld hl, 0x4000           ; the cell's pixels clear: its paper shows
        ld b, 8
clear:  ld (hl), 0
        inc h
        djnz clear
        ei
wait:   halt
        jr wait

frame:  ld hl, 0x5800           ; 10
        ld de, papers           ; 10
        ld bc, 546              ; 10
delay:  dec bc                  ; 6
        ld a, b                 ; 4
        or c                    ; 4
        jr nz, delay            ; 12, the last 7: 26 * 545 + 21
        ld b, 8                 ; 7: the first line 14228 T-states into the handler
line:   ld a, (de)              ; 7
        ld (hl), a              ; 7, the store 4 T-states in
        inc de                  ; 6
        ld c, 11                ; 7
pause:  dec c                   ; 4
        jr nz, pause            ; 12, the last 7: 10 * 16 + 11
        nop                     ; 4
        ld a, i                 ; 9
        djnz line               ; 13: 7 + 7 + 6 + 7 + 171 + 4 + 9 + 13 = 224
        ei
        ret

papers: db 0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38

        end start
