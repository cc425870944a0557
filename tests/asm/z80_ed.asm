; Cases of the ED-prefixed instructions and the emulator traps for the
; processor's unit tests (tests/unit/z80): a directory of the cases, then
; each case, ended by a HALT. Forms pasmo does not know are written as bytes.
        org 8000h

        dw in_r_c
        db "in_r_c", 0
        dw in_c
        db "in_c", 0
        dw out_c_r
        db "out_c_r", 0
        dw out_c_0
        db "out_c_0", 0
        dw sbc_hl_hl
        db "sbc_hl_hl", 0
        dw adc_hl_bc
        db "adc_hl_bc", 0
        dw ld_nn_de
        db "ld_nn_de", 0
        dw ld_sp_nn
        db "ld_sp_nn", 0
        dw neg_case
        db "neg", 0
        dw neg_4c
        db "neg_4c", 0
        dw retn_case
        db "retn", 0
        dw reti_case
        db "reti", 0
        dw im_2
        db "im_2", 0
        dw im_4e
        db "im_4e", 0
        dw im_76
        db "im_76", 0
        dw ld_i_a
        db "ld_i_a", 0
        dw ld_a_i
        db "ld_a_i", 0
        dw ld_r_a_r
        db "ld_r_a_r", 0
        dw ei_ld_a_r
        db "ei_ld_a_r", 0
        dw rrd_case
        db "rrd", 0
        dw rld_case
        db "rld", 0
        dw ldi_case
        db "ldi", 0
        dw ldir_case
        db "ldir", 0
        dw lddr_case
        db "lddr", 0
        dw cpi_case
        db "cpi", 0
        dw cpir_case
        db "cpir", 0
        dw cpdr_case
        db "cpdr", 0
        dw ini_case
        db "ini", 0
        dw inir_case
        db "inir", 0
        dw ind_case
        db "ind", 0
        dw outi_case
        db "outi", 0
        dw otir_case
        db "otir", 0
        dw otdr_case
        db "otdr", 0
        dw ed_00
        db "ed_00", 0
        dw ed_77
        db "ed_77", 0
        dw trap_fb
        db "trap_fb", 0
        dw trap_fc
        db "trap_fc", 0
        dw trap_fd
        db "trap_fd", 0
        dw trap_fe
        db "trap_fe", 0
        dw trap_ff
        db "trap_ff", 0
        dw trap_call
        db "trap_call", 0
        dw 0

in_r_c:         in d, (c)
                halt
in_c:           db 0EDh, 70h            ; IN (C)
                halt
out_c_r:        out (c), e
                halt
out_c_0:        db 0EDh, 71h            ; OUT (C),0
                halt
sbc_hl_hl:      sbc hl, hl
                halt
adc_hl_bc:      adc hl, bc
                halt
ld_nn_de:       ld (9000h), de
                halt
ld_sp_nn:       ld sp, (9000h)
                halt
neg_case:            neg
                halt
neg_4c:         db 0EDh, 4Ch            ; NEG
                halt
retn_case:           ld hl, retn_to
                push hl
                retn
                ld a, 1
retn_to:        halt
reti_case:           ld hl, reti_to
                push hl
                reti
                ld a, 1
reti_to:        halt
im_2:           im 2
                halt
im_4e:          db 0EDh, 4Eh            ; IM 0
                halt
im_76:          db 0EDh, 76h            ; IM 1
                halt
ld_i_a:         ld i, a
                halt
ld_a_i:         ld a, i
                halt
ld_r_a_r:       ld r, a
                ld a, r
                halt
ei_ld_a_r:      ei
                nop
                ld a, r
                halt
rrd_case:            rrd
                halt
rld_case:            rld
                halt
ldi_case:            ldi
                halt
ldir_case:           ldir
                halt
lddr_case:           lddr
                halt
cpi_case:            cpi
                halt
cpir_case:           cpir
                halt
cpdr_case:           cpdr
                halt
ini_case:            ini
                halt
inir_case:           inir
                halt
ind_case:            ind
                halt
outi_case:           outi
                halt
otir_case:           otir
                halt
otdr_case:           otdr
                halt
ed_00:          db 0EDh, 00h
                halt
ed_77:          db 0EDh, 77h
                halt
trap_fb:        db 0EDh, 0FBh
                halt
trap_fc:        db 0EDh, 0FCh
                halt
trap_fd:        db 0EDh, 0FDh
                halt
trap_fe:        db 0EDh, 0FEh
                halt
trap_ff:        db 0EDh, 0FFh
                halt
; The trap stands in for a subroutine: the test's routine pops PC.
trap_call:      call trap_sub
                halt
trap_sub:       db 0EDh, 0FCh
                ld a, 1
                halt
