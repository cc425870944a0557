; Two border changes at known T-states, for each model: the test runs it
; from a frame T-state of its choice, interrupts off, from uncontended
; memory, so only the ULA port's I/O contention can hold it. The first OUT
; (red) comes in the middle of picture line 10, where the 48K's and 128K's
; ULA hold its I/O cycle (the +2A/+3's gate array does not); the second
; (green) 203 T-states later in the left border of line 11, where the
; first OUT's wait shows as a later change. The test runs it from `start`
; (32772); the word at 32770 is the address of `done`.
        org 32768
        jr start
        dw done
start:  ld a, 2                 ; 7
        out (254), a            ; 11, its I/O cycle 7 T-states in
        ld b, 14                ; 7
wait:   djnz wait               ; 13 * 13 + 8
        ld a, 4                 ; 7
        out (254), a            ; 11
done:   jr done
        end start
