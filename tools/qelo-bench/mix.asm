; The instruction-mix workload of qelo-bench: an endless loop through every
; instruction group (loads, 8- and 16-bit arithmetic, rotates and bit
; operations, block moves and compares, index registers, exchanges, stack,
; jumps, calls and returns, a port read), run with interrupts disabled at
; 0x8000 on a booted 48K machine. It changes nothing outside 0x8000..0xFFFF.
        org 8000h

start:  di
        ld sp, 0FF00h
        ld iy, data
outer:  ld b, 32
        ld hl, data
alu:    ld a, b                 ; 8-bit arithmetic and logic
        add a, c
        adc a, d
        sub e
        sbc a, h
        and 7Fh
        xor b
        or c
        cp d
        inc e
        dec d
        add a, (hl)
        ld (hl), a
        inc hl
        daa
        cpl
        rla
        rrca
        djnz alu

        ld hl, 1234h            ; 16-bit arithmetic
        ld de, 0FEDCh
        ld bc, 0101h
        add hl, de
        adc hl, bc
        sbc hl, de
        inc bc
        dec de
        ex de, hl
        add hl, sp

        ld b, 8                 ; rotates, shifts and bits
        ld hl, data + 40
bits:   rlc (hl)
        rr c
        sla d
        srl e
        sra a
        bit 3, a
        set 5, c
        res 2, d
        bit 7, (hl)
        djnz bits

        ld hl, data             ; block transfers and compares
        ld de, data + 128
        ld bc, 48
        ldir
        ld hl, data + 175
        ld de, data + 250
        ld bc, 16
        lddr
        ld hl, data
        ld bc, 64
        ld a, 0FFh
        cpir
        ldi
        ldd
        cpi

        ld ix, data             ; index registers
        ld a, (ix+3)
        add a, (iy+5)
        ld (ix+7), a
        inc (iy+9)
        dec (ix+2)
        ld b, (iy+1)
        rlc (ix+4)
        bit 1, (iy+6)
        set 6, (ix+8)
        ld ix, 2222h
        add ix, de
        ld iy, data
        ld a, ixh
        xor ixl
        cp (iy+3)

        push af                 ; stack, exchanges, calls
        push bc
        push de
        push hl
        call routine
        pop hl
        pop de
        pop bc
        pop af
        ex af, af'
        exx
        ld hl, data
        ex (sp), hl
        ex (sp), hl
        exx
        ex af, af'
        ld hl, (data + 20)
        ld (data + 22), hl
        ld a, (data + 24)
        ld (data + 25), a
        in a, (0FEh)
        neg
        ld hl, data
        rld
        jr nz, skip
        nop
skip:   jp c, outer
        jp po, outer
        jp outer

routine: ld a, e
        or a
        ret z
        rlca
        ret nc
        ret

data:   ds 256
