; A loader of its own, as games bring them: it times the tape's pulses by
; counting passes of a loop that reads the EAR bit (50 T-states a pass) and
; takes a pilot of pulses near 2000 T-states, a short sync pulse and a
; second one, then bits as two pulses each, 700 T-states for a 0 and 1400
; for a 1, most significant bit first. Run from BASIC with RANDOMIZE USR
; 32768; loads (len) bytes to (dest) and sets (result) to 1 when done.
        org 32768

        jp start
dest:   dw 40000                ; 32771
len:    dw 0                    ; 32773
result: db 0                    ; 32775

start:  di
        in a, (0xFE)
        and 0x40
        ld c, a                 ; the level last seen
pilot:  ld d, 16                ; sixteen long pulses in a row
lpulse:   call edge
        ld a, b
        cp 34
        jr c, pilot
        dec d
        jr nz, lpulse
sync:   call edge               ; pilot pulses until the short one
        ld a, b
        cp 20
        jr nc, sync
        call edge               ; the second sync pulse
        ld hl, (dest)
        ld de, (len)
next:   ld a, d
        or e
        jr z, done
        push de
        ld e, 1                 ; a marker: the byte is whole when it falls out
half:    call edge
        ld d, b
        call edge
        ld a, b
        add a, d
        cp 42                   ; 28 passes for a 0, 56 for a 1
        ccf
        rl e
        jr nc, half
        ld (hl), e
        inc hl
        pop de
        dec de
        jr next
done:   ld a, 1
        ld (result), a
        ei
        ret

; Waits for the level to change; B = passes of the loop (at most 255).
edge:   ld b, 0
pass:   inc b
        jr nz, look
        dec b
look:   in a, (0xFE)
        and 0x40
        cp c
        jr z, pass
        ld c, a
        ret
