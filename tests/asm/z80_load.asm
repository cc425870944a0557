; Cases of the loads, exchanges, stack and port instructions for the
; processor's unit tests (tests/unit/z80): a directory of the cases, then each
; case, ended by a HALT. Registers and memory are set by the test.
        org 8000h

        dw ld_chain
        db "ld_chain", 0
        dw ld_a_a
        db "ld_a_a", 0
        dw ld_r_n
        db "ld_r_n", 0
        dw ld_r_mem
        db "ld_r_mem", 0
        dw ld_mem_r
        db "ld_mem_r", 0
        dw ld_mem_n
        db "ld_mem_n", 0
        dw ld_rr_nn
        db "ld_rr_nn", 0
        dw ld_a_bc
        db "ld_a_bc", 0
        dw ld_de_a
        db "ld_de_a", 0
        dw ld_a_nn
        db "ld_a_nn", 0
        dw ld_nn_a
        db "ld_nn_a", 0
        dw ld_hl_nn
        db "ld_hl_nn", 0
        dw ld_nn_hl
        db "ld_nn_hl", 0
        dw ld_sp_hl
        db "ld_sp_hl", 0
        dw push_pop
        db "push_pop", 0
        dw push_af_bits
        db "push_af_bits", 0
        dw push_af_wrap
        db "push_af_wrap", 0
        dw ex_de_hl
        db "ex_de_hl", 0
        dw exx_case
        db "exx", 0
        dw ex_af_twice
        db "ex_af_twice", 0
        dw ex_af
        db "ex_af", 0
        dw ex_sp_hl
        db "ex_sp_hl", 0
        dw out_n_a
        db "out_n_a", 0
        dw in_a_n
        db "in_a_n", 0
        dw nop_case
        db "nop", 0
        dw 0

ld_chain:       ld b, a
                ld c, b
                ld d, c
                ld e, d
                ld h, e
                ld l, h
                halt
ld_a_a:         ld a, a
                halt
ld_r_n:         ld d, 5Ah
                halt
ld_r_mem:       ld e, (hl)
                halt
ld_mem_r:       ld (hl), c
                halt
ld_mem_n:       ld (hl), 77h
                halt
ld_rr_nn:       ld bc, 1234h
                ld sp, 0ABCDh
                halt
ld_a_bc:        ld a, (bc)
                halt
ld_de_a:        ld (de), a
                halt
ld_a_nn:        ld a, (9000h)
                halt
ld_nn_a:        ld (9000h), a
                halt
ld_hl_nn:       ld hl, (9000h)
                halt
ld_nn_hl:       ld (9000h), hl
                halt
ld_sp_hl:       ld sp, hl
                halt
push_pop:       push bc
                pop de
                halt
; POP AF with F = FF and A = 0, XOR A, PUSH AF: F bits 5 and 3 survive.
push_af_bits:   ld bc, 00FFh
                push bc
                pop af
                xor a
                push af
                pop de
                halt
push_af_wrap:   push af
                halt
ex_de_hl:       ex de, hl
                halt
exx_case:            exx
                halt
ex_af_twice:    ex af, af'
                ex af, af'
                halt
ex_af:          ex af, af'
                halt
ex_sp_hl:       ex (sp), hl
                halt
out_n_a:        out (0FEh), a
                halt
in_a_n:         in a, (0FEh)
                halt
nop_case:            nop
                halt
