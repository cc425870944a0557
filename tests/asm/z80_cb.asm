; Cases of the CB-prefixed instructions for the processor's unit tests
; (tests/unit/z80): a directory of the cases, then each case, ended by a HALT.
        org 8000h

        dw rlc_b
        db "rlc_b", 0
        dw rrc_c
        db "rrc_c", 0
        dw rl_d
        db "rl_d", 0
        dw rr_e
        db "rr_e", 0
        dw sla_h
        db "sla_h", 0
        dw sra_a
        db "sra_a", 0
        dw sll_b
        db "sll_b", 0
        dw srl_l
        db "srl_l", 0
        dw rlc_mem
        db "rlc_mem", 0
        dw bit7_a
        db "bit7_a", 0
        dw bit0_a
        db "bit0_a", 0
        dw bit3_mem
        db "bit3_mem", 0
        dw res_mem
        db "res_mem", 0
        dw set_b
        db "set_b", 0
        dw res_a
        db "res_a", 0
        dw 0

rlc_b:          rlc b
                halt
rrc_c:          rrc c
                halt
rl_d:           rl d
                halt
rr_e:           rr e
                halt
sla_h:          sla h
                halt
sra_a:          sra a
                halt
sll_b:          sll b
                halt
srl_l:          srl l
                halt
rlc_mem:        rlc (hl)
                halt
bit7_a:         bit 7, a
                halt
bit0_a:         bit 0, a
                halt
bit3_mem:       bit 3, (hl)
                halt
res_mem:        res 7, (hl)
                halt
set_b:          set 4, b
                halt
res_a:          res 0, a
                halt
