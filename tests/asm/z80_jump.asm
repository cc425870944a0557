; Cases of the jumps, calls, returns and restarts for the processor's unit
; tests (tests/unit/z80). A case that does not jump where it should runs into
; an LD A,1 before its HALT, so the test sees A = 1 and more T-states.
        org 8000h

        dw jp_nn
        db "jp_nn", 0
        dw jp_hl
        db "jp_hl", 0
        dw jr_d
        db "jr_d", 0
        dw jp_nz
        db "jp_nz", 0
        dw jp_z
        db "jp_z", 0
        dw jp_nc
        db "jp_nc", 0
        dw jp_c
        db "jp_c", 0
        dw jp_po
        db "jp_po", 0
        dw jp_pe
        db "jp_pe", 0
        dw jp_p
        db "jp_p", 0
        dw jp_m
        db "jp_m", 0
        dw jr_nz
        db "jr_nz", 0
        dw jr_z
        db "jr_z", 0
        dw jr_nc
        db "jr_nc", 0
        dw jr_c
        db "jr_c", 0
        dw call_z
        db "call_z", 0
        dw call_m
        db "call_m", 0
        dw ret_z
        db "ret_z", 0
        dw ret_pe
        db "ret_pe", 0
        dw call_ret
        db "call_ret", 0
        dw djnz_loop
        db "djnz_loop", 0
        dw djnz_3
        db "djnz_3", 0
        dw rst_38
        db "rst_38", 0
        dw 0

jp_nn:          jp jp_nn_to
                ld a, 1
jp_nn_to:       halt
jp_hl:          ld hl, jp_hl_to
                jp (hl)
                ld a, 1
jp_hl_to:       halt
jr_d:           jr jr_d_to
                ld a, 1
jr_d_to:        halt
jp_nz:          jp nz, jp_nz_to
                ld a, 1
jp_nz_to:       halt
jp_z:           jp z, jp_z_to
                ld a, 1
jp_z_to:        halt
jp_nc:          jp nc, jp_nc_to
                ld a, 1
jp_nc_to:       halt
jp_c:           jp c, jp_c_to
                ld a, 1
jp_c_to:        halt
jp_po:          jp po, jp_po_to
                ld a, 1
jp_po_to:       halt
jp_pe:          jp pe, jp_pe_to
                ld a, 1
jp_pe_to:       halt
jp_p:           jp p, jp_p_to
                ld a, 1
jp_p_to:        halt
jp_m:           jp m, jp_m_to
                ld a, 1
jp_m_to:        halt
jr_nz:          jr nz, jr_nz_to
                ld a, 1
jr_nz_to:       halt
jr_z:           jr z, jr_z_to
                ld a, 1
jr_z_to:        halt
jr_nc:          jr nc, jr_nc_to
                ld a, 1
jr_nc_to:       halt
jr_c:           jr c, jr_c_to
                ld a, 1
jr_c_to:        halt
call_z:         call z, subroutine
                halt
call_m:         call m, subroutine
                halt
ret_z:          call ret_z_sub
                halt
ret_z_sub:      ret z
                ld a, 1
                ret
ret_pe:         call ret_pe_sub
                halt
ret_pe_sub:     ret pe
                ld a, 1
                ret
call_ret:       call subroutine
                halt
djnz_loop:      djnz djnz_loop
                halt
djnz_3:         ld b, 3
djnz_3_loop:    djnz djnz_3_loop
                halt
rst_38:         rst 38h
subroutine:     ret
