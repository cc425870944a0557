; Border stripes: from the frame's start, the border colour steps through
; 0..7 every 1792 T-states (8 lines of the 48K), 36 stripes a frame, as a
; loader's stripes or a raster bar do. The interrupt (IM 2 through a
; table of 0xFD at 0xFE00) starts each frame's stripes at the same T-state.
        org 32768

start:  di
        include "beam_frame.inc"
        ei
wait:   halt
        jr wait

; 36 stripes of exactly 1792 T-states each.
frame:  xor a
        ld b, 36
stripe: out (254), a            ; 11
        inc a                   ; 4
        and 7                   ; 7
        ld c, 109               ; 7
pause:  dec c                   ; 4
        jr nz, pause            ; 12, the last 7: 108 * 16 + 11
        nop                     ; 4
        ld c, 0                 ; 7
        djnz stripe             ; 13: 11 + 4 + 7 + 7 + 1739 + 4 + 7 + 13 = 1792
        ld a, 7                 ; a white border for the rest of the frame
        out (254), a
        ei
        ret

        end start
