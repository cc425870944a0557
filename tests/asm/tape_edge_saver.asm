; A saver of its own, as games bring them: the signal tape_edge_loader.asm
; reads, sent through the MIC output (bit 3 of port 0xFE) with timed loops
; and the interrupts off: a pilot of (pilot) pulses near 2000 T-states, two
; sync pulses near 400, then each bit as two pulses near 700 T-states for a
; 0 and 1400 for a 1, most significant bit first. Every path between two
; pulses is counted so that each pulse of a kind comes within a few
; T-states of the others. Run from BASIC with RANDOMIZE USR 32768; sends
; (len) bytes from (src).
        org 32768

        jp start
src:    dw 40000                ; 32771
len:    dw 0                    ; 32773
pilot:  dw 1000                 ; 32775

start:  di
        ld c, 0x07              ; white border, MIC low
        ld de, (pilot)
tone:   ld b, 148               ; 13 T a pass, 81 around it: 2005 T
        call pulse
        dec de
        ld a, d
        or e
        jr nz, tone
        ld b, 26                ; the sync pulses, about 400 T
        call pulse
        ld b, 26
        call pulse
        ld hl, (src)
        ld de, (len)
sendbyte: ld a, d
        or e
        jr z, done
        ld a, (hl)
        scf
        rla                     ; a marker bit follows the byte out
sendbit: push af
        ld b, 41                ; a 0: about 700 T-states a pulse
        jr nc, first
        ld b, 95                ; a 1: about 1400
first:  ld a, b                 ; the second pulse waits as long as the
        add a, 8                ; first took to come round
        ex af, af'
        call pulse
        ex af, af'
        ld b, a
        call pulse
        pop af
        add a, a
        jr z, nextbyte          ; only the marker was left
        ld b, 3                 ; as long as fetching the next byte takes
pad:    djnz pad
        jr sendbit
nextbyte: inc hl
        dec de
        jr sendbyte
done:   ei
        ret

; Waits B passes of 13 T-states, then turns the MIC output over.
pulse:  djnz pulse
        ld a, c
        xor 0x08
        ld c, a
        out (0xFE), a
        ret
