; Reads every joystick interface's port as games do and keeps what each
; gave: 40000 the Kempston port (0x1F), 40001 the Fuller port (0x7F),
; 40002 the half-row 6..0 (0xEFFE: Sinclair 1, Cursor), 40003 the half-row
; 1..5 (0xF7FE: Sinclair 2, Cursor left), 40004 a count of rounds (mod
; 256). Runs forever with interrupts off, so the test decides how long.
        org 32768

        di
        xor a
        ld (40004), a
loop:   in a, (0x1f)
        ld (40000), a
        in a, (0x7f)
        ld (40001), a
        ld bc, 0xeffe
        in a, (c)
        ld (40002), a
        ld b, 0xf7
        in a, (c)
        ld (40003), a
        ld hl, 40004
        inc (hl)
        jr loop
