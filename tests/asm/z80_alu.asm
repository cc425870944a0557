; Cases of the 8-bit and 16-bit arithmetic and logic instructions for the
; processor's unit tests (tests/unit/z80): a directory of the cases, then each
; case, ended by a HALT. Registers and flags are set by the test.
        org 8000h

        dw add_overflow
        db "add_overflow", 0
        dw sub_overflow
        db "sub_overflow", 0
        dw cp_borrow
        db "cp_borrow", 0
        dw inc_wrap
        db "inc_wrap", 0
        dw dec_overflow
        db "dec_overflow", 0
        dw inc_mem
        db "inc_mem", 0
        dw dec_mem
        db "dec_mem", 0
        dw add_mem
        db "add_mem", 0
        dw adc_carry_in
        db "adc_carry_in", 0
        dw sbc_a_a
        db "sbc_a_a", 0
        dw sub_a
        db "sub_a", 0
        dw cp_a
        db "cp_a", 0
        dw xor_a
        db "xor_a", 0
        dw and_n
        db "and_n", 0
        dw or_r
        db "or_r", 0
        dw add_hl_de
        db "add_hl_de", 0
        dw add_hl_carry
        db "add_hl_carry", 0
        dw daa_after_add
        db "daa_after_add", 0
        dw daa_9a
        db "daa_9a", 0
        dw daa_after_sub
        db "daa_after_sub", 0
        dw daa_sub_invalid
        db "daa_sub_invalid", 0
        dw daa_sub_half
        db "daa_sub_half", 0
        dw daa_half_9b
        db "daa_half_9b", 0
        dw scf_ccf
        db "scf_ccf", 0
        dw scf_only
        db "scf_only", 0
        dw ccf_only
        db "ccf_only", 0
        dw cpl_a
        db "cpl_a", 0
        dw rlca_a
        db "rlca_a", 0
        dw rrca_a
        db "rrca_a", 0
        dw rla_a
        db "rla_a", 0
        dw rra_a
        db "rra_a", 0
        dw alu_registers
        db "alu_registers", 0
        dw 0

add_overflow:   add a, 1
                halt
sub_overflow:   sub 1
                halt
cp_borrow:      cp 1
                halt
inc_wrap:       inc a
                halt
dec_overflow:   dec a
                halt
inc_mem:        inc (hl)
                halt
dec_mem:        dec (hl)
                halt
add_mem:        add a, (hl)
                halt
adc_carry_in:   adc a, 0FFh
                halt
sbc_a_a:        sbc a, a
                halt
sub_a:          sub a
                halt
cp_a:           cp a
                halt
xor_a:          xor a
                halt
and_n:          and 0Fh
                halt
or_r:           or b
                halt
add_hl_de:      add hl, de
                halt
add_hl_carry:   add hl, hl
                halt
daa_after_add:  add a, 09h
                daa
                halt
daa_9a:         daa
                halt
daa_after_sub:  ld a, 15h
                sub 07h
                daa
                halt
daa_sub_invalid: daa
                halt
daa_sub_half:   daa
                halt
daa_half_9b:    daa
                halt
scf_ccf:        scf
                ccf
                halt
scf_only:       scf
                halt
ccf_only:       ccf
                halt
cpl_a:            cpl
                halt
rlca_a:           rlca
                halt
rrca_a:           rrca
                halt
rla_a:            rla
                halt
rra_a:            rra
                halt
; One of each ALU operation on registers: 8 x 4 T-states.
alu_registers:  add a, b
                adc a, c
                sub d
                sbc a, e
                and h
                xor l
                or a
                cp b
                halt
