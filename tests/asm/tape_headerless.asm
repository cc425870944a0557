; Headerless SAVE and LOAD through the ROM's own routines, run from BASIC
; with RANDOMIZE USR 32768. Saves the 10 bytes at 40000 and marks 42000 when
; that returned; loads 10 bytes to 41000 and leaves the carry flag of the
; load (1 = success) at 42001.
        org 32768

        ld ix, 40000
        ld de, 10
        ld a, 255
        call 0x04C2             ; SA-BYTES
        ld a, 1
        ld (42000), a

        ld ix, 41000
        ld de, 10
        ld a, 255
        scf                     ; LOAD, not VERIFY
        call 0x0556             ; LD-BYTES
        ld a, 0
        adc a, 0
        ld (42001), a
        ret
