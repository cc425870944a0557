; Waits on the floating bus for an attribute of the top character row, as a
; program racing the beam does: the screen's bitmap is cleared, every
; attribute is 0x38 but those of the top row 0x47, and the wait reads port
; 0xFF until 0x47 comes. The loop takes 27 T-states, 3 more than a multiple
; of 8, so its reads move through the ULA's 8 T-states of reads. The word at
; 32771 is the address of `done`, where the test looks at the T-state.
; Interrupts off.
        org 32768
        jp start
        dw done
start:  di
        ld hl,0x4000
        ld de,0x4001
        ld bc,6143
        ld (hl),0
        ldir
        ld hl,0x5800
        ld de,0x5801
        ld bc,767
        ld (hl),0x38
        ldir
        ld hl,0x5800
        ld de,0x5801
        ld bc,31
        ld (hl),0x47
        ldir
        ld b,0x47
        xor a
wait:   in a,(0xff)     ; 11, the byte taken at its last T-state
        cp b            ; 4
        jr nz,wait      ; 12
done:   jr done         ; 7 T-states after the not taken JR
        end start
