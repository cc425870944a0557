; Toggles the speaker at exact rates: each entry of the table toggles it
; every N = 53 + 13 * K T-states (the loop below) for a given number of
; toggles, with a quarter second of silence after it. K = 0 is a pulse
; train far above any audible rate: the speaker high for 16 T-states and
; low for 40, 31250 times (half a second). Both are multiples of 8, so
; once the ULA has held back one OUT during the picture, every later OUT
; falls where it holds back none: the train stays even. Runs with
; interrupts off and returns to BASIC.
        org 32768
start:  di
        ld ix,table
        ld c,254
next:   ld a,(ix+0)
        cp 255
        jr z,done
        ld e,(ix+1)
        ld d,(ix+2)
        or a
        jr z,fast
        ld (count+1),a
        ld h,16
loop:   out (c),h       ; 12
        ld a,h          ; 4
        xor 16          ; 7
        ld h,a          ; 4
count:  ld b,0          ; 7
inner:  djnz inner      ; 13 * K - 5
        dec de          ; 6
        ld a,d          ; 4
        or e            ; 4
        jp nz,loop      ; 10
        jr gap
fast:   ld h,16
        ld l,0
pulse:  out (c),h       ; 12
        nop             ; 4
        out (c),l       ; 12
        nop             ; 4
        dec de          ; 6
        ld a,d          ; 4
        or e            ; 4
        jp nz,pulse     ; 10
gap:    xor a
        out (254),a
        ld de,33653     ; 26 T-states a pass: a quarter second
wait:   dec de
        ld a,d
        or e
        jr nz,wait
        inc ix
        inc ix
        inc ix
        jr next
done:   ei
        ret
; K, toggles: N = 2653 (659.6 Hz), 1002 (1746.5 Hz), 157 (11146 Hz), the
; pulse train, 1002 again.
table:  db 200
        dw 660
        db 73
        dw 1746
        db 8
        dw 11146
        db 0
        dw 31250
        db 73
        dw 1746
        db 255
        end start
