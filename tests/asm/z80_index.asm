; Cases of the index-register instructions (DD for IX, FD for IY) for the
; processor's unit tests (tests/unit/z80): a directory of the cases, then each
; case, ended by a HALT. Forms pasmo does not know are written as bytes.
        org 8000h

        dw ld_a_ix_m1
        db "ld_a_ix_m1", 0
        dw ld_a_ix_127
        db "ld_a_ix_127", 0
        dw ld_b_ix
        db "ld_b_ix", 0
        dw ld_c_iy
        db "ld_c_iy", 0
        dw ld_l_ix
        db "ld_l_ix", 0
        dw ld_h_ix
        db "ld_h_ix", 0
        dw ld_ix_r
        db "ld_ix_r", 0
        dw ld_ix_n
        db "ld_ix_n", 0
        dw add_ix_ix
        db "add_ix_ix", 0
        dw add_iy_de
        db "add_iy_de", 0
        dw ld_ix_nn
        db "ld_ix_nn", 0
        dw ld_nn_ix
        db "ld_nn_ix", 0
        dw ld_iy_mem
        db "ld_iy_mem", 0
        dw inc_ix
        db "inc_ix", 0
        dw inc_ixh
        db "inc_ixh", 0
        dw dec_iyl
        db "dec_iyl", 0
        dw ld_ixh_n
        db "ld_ixh_n", 0
        dw inc_ix_d
        db "inc_ix_d", 0
        dw dec_iy_d
        db "dec_iy_d", 0
        dw ld_ixh_ixl
        db "ld_ixh_ixl", 0
        dw ld_b_ixh
        db "ld_b_ixh", 0
        dw ld_iyl_a
        db "ld_iyl_a", 0
        dw add_a_ixl
        db "add_a_ixl", 0
        dw cp_iy_d
        db "cp_iy_d", 0
        dw push_pop_ix
        db "push_pop_ix", 0
        dw ex_sp_ix
        db "ex_sp_ix", 0
        dw jp_ix
        db "jp_ix", 0
        dw ld_sp_iy
        db "ld_sp_iy", 0
        dw rlc_ix_d
        db "rlc_ix_d", 0
        dw rlc_ix_d_b
        db "rlc_ix_d_b", 0
        dw bit_ix_46
        db "bit_ix_46", 0
        dw bit_ix_47
        db "bit_ix_47", 0
        dw set_ix_m1
        db "set_ix_m1", 0
        dw res_iy_d_a
        db "res_iy_d_a", 0
        dw fd_dd_21
        db "fd_dd_21", 0
        dw dd_3e_05
        db "dd_3e_05", 0
        dw dd_ex_de_hl
        db "dd_ex_de_hl", 0
        dw fd_ed_neg
        db "fd_ed_neg", 0
        dw dd_76
        db "dd_76", 0
        dw 0

ld_a_ix_m1:     ld a, (ix-1)
                halt
ld_a_ix_127:    ld a, (ix+127)
                halt
ld_b_ix:        ld b, (ix+2)
                halt
ld_c_iy:        ld c, (iy-2)
                halt
ld_l_ix:        ld l, (ix+2)
                halt
ld_h_ix:        ld h, (ix+1)
                halt
ld_ix_r:        ld (ix+3), e
                halt
ld_ix_n:        ld (ix+3), 0AAh
                halt
add_ix_ix:      add ix, ix
                halt
add_iy_de:      add iy, de
                halt
ld_ix_nn:       ld ix, 1234h
                halt
ld_nn_ix:       ld (9000h), ix
                halt
ld_iy_mem:      ld iy, (9000h)
                halt
inc_ix:         inc ix
                halt
inc_ixh:        inc ixh
                halt
dec_iyl:        dec iyl
                halt
ld_ixh_n:       ld ixh, 5Ah
                halt
inc_ix_d:       inc (ix+2)
                halt
dec_iy_d:       dec (iy-1)
                halt
ld_ixh_ixl:     ld ixh, ixl
                halt
ld_b_ixh:       ld b, ixh
                halt
ld_iyl_a:       ld iyl, a
                halt
add_a_ixl:      add a, ixl
                halt
cp_iy_d:        cp (iy+2)
                halt
push_pop_ix:    push ix
                pop iy
                halt
ex_sp_ix:       ex (sp), ix
                halt
jp_ix:          ld ix, jp_ix_to
                jp (ix)
                ld a, 1
jp_ix_to:       halt
ld_sp_iy:       ld sp, iy
                halt
rlc_ix_d:       rlc (ix+5)
                halt
rlc_ix_d_b:     db 0DDh, 0CBh, 05h, 00h ; RLC (IX+5) with the result also in B
                halt
bit_ix_46:      db 0DDh, 0CBh, 05h, 46h ; BIT 0,(IX+5)
                halt
bit_ix_47:      db 0DDh, 0CBh, 05h, 47h ; BIT 0,(IX+5) too
                halt
set_ix_m1:      db 0DDh, 0CBh, 0FFh, 0C6h ; SET 0,(IX-1)
                halt
res_iy_d_a:     db 0FDh, 0CBh, 02h, 0BFh ; RES 7,(IY+2) with the result also in A
                halt
fd_dd_21:       db 0FDh                 ; a prefix before the prefix of LD IX,nn
                ld ix, 1234h
                halt
dd_3e_05:       db 0DDh, 3Eh, 05h       ; DD before LD A,5
                halt
dd_ex_de_hl:    db 0DDh                 ; EX DE,HL has no index form
                ex de, hl
                halt
fd_ed_neg:      db 0FDh                 ; nor has any ED instruction
                neg
                halt
dd_76:          db 0DDh                 ; DD before HALT
                halt
