; AY music and the beeper at once: the sound workload of qelo-bench and,
; on a busy screen, of scripts/desktop/measure.sh (128K). The interrupt
; (IM 2) plays a tune on the sound chip: a melody on A (a note every 8
; frames), a bass on B (every 16), and a noise drum on C, its envelope
; (shape 0, a decay) restarted every 8 frames. From `start` the main loop
; toggles the speaker every 773 T-states (2.3 kHz); from `busy` it rewrites
; the whole screen every frame (as churn.asm does) and toggles the speaker
; every fourth pass of that loop.
        org 0x8000
start:  call setup
        ei
        xor a
        ld c, 254
beep:   out (c), a              ; 12
        xor 16                  ; 7
        ld b, 56                ; 7
        djnz $                  ; 13 * 55 + 8
        jr beep                 ; 12, with the OUT's 12: 773

busy:   call setup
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
        ld e, 0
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
        ld a, b
        and 3
        jr nz, same
        ld a, e
        xor 16
        ld e, a
        out (254), a
same:   djnz fill
        ld sp, (save)
        ld a, h
        jr frame
save:   dw 0

setup:  di
        ld a, 0x90
        ld i, a
        im 2
        ld hl, init
        jr regs

; Writes (register, value) pairs from HL to the chip up to a register 255.
regs:   ld a, (hl)
        cp 255
        ret z
        inc hl
        ld bc, 0xFFFD
        out (c), a
        ld a, (hl)
        inc hl
        ld b, 0xBF
        out (c), a
        jr regs

; Registers: write A into register D.
reg:    ld bc, 0xFFFD
        out (c), d
        ld b, 0xBF
        out (c), a
        ret

init:   db 7, 0x1C, 8, 13, 9, 12, 10, 0x10, 6, 6, 11, 0, 12, 8, 13, 0, 255

tick:   db 0
melody: dw 424, 378, 337, 318, 283, 252, 225, 212, 225, 252, 283, 318, 337, 378, 424, 477
bass:   dw 1696, 1271, 1427, 1132

        org 0x9000
        ds 257, 0x91            ; the IM 2 table: every vector 0x9191
        org 0x9191
isr:    push af
        push bc
        push de
        push hl
        ld a, (tick)
        inc a
        ld (tick), a
        ld e, a
        and 7
        jr nz, done
        ; melody: note (tick / 8) mod 16
        ld a, e
        rrca
        rrca
        and 0x1E
        ld hl, melody
        add a, l
        ld l, a
        ld a, (hl)
        ld d, 0
        call reg
        inc hl
        ld a, (hl)
        ld d, 1
        call reg
        ; drum: restart the envelope
        xor a
        ld d, 13
        call reg
        ld a, e
        and 15
        jr nz, done
        ; bass: note (tick / 16) mod 4
        ld a, e
        rrca
        rrca
        rrca
        and 0x06
        ld hl, bass
        add a, l
        ld l, a
        ld a, (hl)
        ld d, 2
        call reg
        inc hl
        ld a, (hl)
        ld d, 3
        call reg
done:   pop hl
        pop de
        pop bc
        pop af
        ei
        reti
        end start
