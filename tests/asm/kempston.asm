; Reads the Kempston joystick port as a game does and keeps the last value
; at 40000 and a count of reads at 40001 (mod 256). Runs forever with
; interrupts off, so the test decides how long.
        org 32768

        di
        xor a
        ld (40001), a
loop:   in a, (0x1f)
        ld (40000), a
        ld hl, 40001
        inc (hl)
        jr loop
