; Rewrites all 6144 pixel bytes of the screen once a frame.
        org 0x8000
start:  di
        ld a, 0x90
        ld i, a
        im 2
        xor a
frame:  ei
        halt
        di
        cpl
        ld h, a
        ld l, a
        ld (save), sp
        ld sp, 0x5800
        ld b, 0
fill:   push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        push hl
        djnz fill
        ld sp, (save)
        jr frame
save:   dw 0
        org 0x9191
isr:    ei
        reti
