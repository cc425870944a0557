// The instruction groups, case by case: each row runs one case of a program
// in tests/asm/z80_<group>.asm from the state given and checks the state
// expected and the T-states. Flags are written f=<the flags set>.
#include "tests/unit/z80/Z80Harness.h"

namespace qelo::test::z80 {
namespace {

using Instructions = Z80Test;

TEST_F(Instructions, ArithmeticAndLogic) {
    LoadProgram("alu");
    const Case cases[] = {
        {"add_overflow", "A=7F", "A=80 f=SHV", 7},
        {"sub_overflow", "A=80", "A=7F f=HVN", 7},
        {"cp_borrow", "A=00", "A=00 f=SHNC", 7},
        {"inc_wrap", "A=FF f=C", "A=00 f=ZHC", 4},
        {"dec_overflow", "A=80", "A=7F f=HVN", 4},
        {"inc_mem", "HL=9000 (9000)=7F", "(9000)=80 f=SHV", 11},
        {"dec_mem", "HL=9000 (9000)=00 f=C", "(9000)=FF f=SHNC", 11},
        {"add_mem", "A=0F HL=9000 (9000)=01", "A=10 f=H", 7},
        {"adc_carry_in", "A=00 f=C", "A=00 f=ZHC", 7},
        {"sbc_a_a", "A=5A f=C", "A=FF f=SHNC", 4},
        {"sbc_a_a", "A=5A", "A=00 f=ZN", 4},
        {"sub_a", "A=12 f=C", "A=00 f=ZN", 4},
        {"cp_a", "A=12", "A=12 f=ZN", 4},
        {"xor_a", "A=55 f=SHNC", "A=00 f=ZV", 4},
        {"and_n", "A=F3", "A=03 f=HV", 7},
        {"or_r", "A=80 B=01", "A=81 f=SV", 4},
        {"alu_registers", "B=01 C=02 D=01 H=FF L=0F", "A=0D f=N", 32},
        // ADD HL,rr: H from bit 11, N = 0, C from bit 16; S, Z, P/V kept.
        {"add_hl_de", "HL=0FFF DE=0001 f=SZVNC", "HL=1000 f=SZHV", 11},
        {"add_hl_carry", "HL=8000 f=SZV", "HL=0000 f=SZVC", 11},
        // DAA as the Z80 computes it, valid BCD or not.
        {"daa_after_add", "A=09", "A=18 f=V", 11},
        {"daa_9a", "A=9A", "A=00 f=ZHVC", 4},
        {"daa_after_sub", "", "A=08 f=N", 18},
        {"daa_sub_invalid", "A=9A f=N", "A=34 f=NC", 4},
        {"daa_sub_half", "A=03 f=HN", "A=FD f=SHN", 4},
        {"daa_half_9b", "A=9B f=H", "A=01 f=HC", 4},
        {"scf_ccf", "", "f=H", 8},
        {"cpl_a", "A=5A", "A=A5 f=HN", 4},
        {"rlca_a", "A=81 f=SZHVN", "A=03 f=SZVC", 4},
        {"rrca_a", "A=01", "A=80 f=C", 4},
        {"rla_a", "A=80", "A=00 f=C", 4},
        {"rra_a", "A=01 f=C", "A=80 f=C", 4},
    };
    RunTable(cases);
}

TEST_F(Instructions, LoadsExchangesStackAndPorts) {
    LoadProgram("load");
    bus.portAnswer[0x7FFE] = 0x1E;
    const Case cases[] = {
        {"ld_chain", "A=5A", "B=5A C=5A D=5A E=5A H=5A L=5A", 24},
        {"ld_a_a", "A=12 f=SC", "A=12 f=SC", 4},
        {"ld_r_n", "", "D=5A", 7},
        {"ld_r_mem", "HL=9000 (9000)=3C", "E=3C", 7},
        {"ld_mem_r", "HL=9000 C=77", "(9000)=77", 7},
        {"ld_mem_n", "HL=9001", "(9001)=77", 10},
        {"ld_rr_nn", "", "BC=1234 SP=ABCD", 20},
        {"ld_a_bc", "BC=9000 (9000)=99", "A=99", 7},
        {"ld_de_a", "DE=9002 A=42", "(9002)=42", 7},
        {"ld_a_nn", "(9000)=81", "A=81", 13},
        {"ld_nn_a", "A=18", "(9000)=18", 13},
        {"ld_hl_nn", "(9000)=34 (9001)=12", "HL=1234", 16},
        {"ld_nn_hl", "HL=ABCD", "(9000)=CD (9001)=AB", 16},
        {"ld_sp_hl", "HL=4321", "SP=4321", 6},
        {"push_pop", "BC=1234", "DE=1234 SP=FFF0 (FFEE)=34 (FFEF)=12", 21},
        // F = FF popped, XOR A, PUSH AF: F = 44 (bits 5 and 3 of the result, 0).
        {"push_af_bits", "", "DE=0044", 56},
        {"push_af_wrap", "SP=0001 A=12 f=C", "SP=FFFF (FFFF)=01 (0000)=12", 11},
        {"ex_de_hl", "DE=1111 HL=2222", "DE=2222 HL=1111", 4},
        {"exx", "BC=0001 DE=0002 HL=0003 BC'=0004 DE'=0005 HL'=0006",
         "BC=0004 DE=0005 HL=0006 BC'=0001 DE'=0002 HL'=0003", 4},
        {"ex_af_twice", "A=12 f=SZHVNC AF'=3456", "AF=12D7 AF'=3456 f=SZHVNC", 8},
        {"ex_af", "A=12 f=S AF'=9941", "A=99 f=ZC AF'=1280", 4},
        {"ex_sp_hl", "SP=9000 (9000)=34 (9001)=12 HL=ABCD", "HL=1234 (9000)=CD (9001)=AB SP=9000",
         19},
        {"out_n_a", "A=07", "A=07", 11, "OutByte(07FE,07)"},
        {"in_a_n", "A=7F f=SC", "A=1E f=SC", 11, "InByte(7FFE)"},
        {"nop", "A=12 f=Z", "A=12 f=Z", 4},
    };
    RunTable(cases);
}

TEST_F(Instructions, JumpsCallsAndReturns) {
    LoadProgram("jump");
    // A = 0: the jump went where it should; A = 1: it fell through.
    const Case cases[] = {
        {"jp_nn", "", "A=00", 10},
        {"jp_hl", "", "A=00", 14},
        {"jr_d", "", "A=00", 12},
        {"jp_nz", "", "A=00", 10},
        {"jp_nz", "f=Z", "A=01", 17},
        {"jp_z", "f=Z", "A=00", 10},
        {"jp_z", "", "A=01", 17},
        {"jp_nc", "", "A=00", 10},
        {"jp_nc", "f=C", "A=01", 17},
        {"jp_c", "f=C", "A=00", 10},
        {"jp_c", "", "A=01", 17},
        {"jp_po", "", "A=00", 10},
        {"jp_po", "f=V", "A=01", 17},
        {"jp_pe", "f=V", "A=00", 10},
        {"jp_pe", "", "A=01", 17},
        {"jp_p", "", "A=00", 10},
        {"jp_p", "f=S", "A=01", 17},
        {"jp_m", "f=S", "A=00", 10},
        {"jp_m", "", "A=01", 17},
        {"jr_nz", "", "A=00", 12},
        {"jr_nz", "f=Z", "A=01", 14},
        {"jr_z", "f=Z", "A=00", 12},
        {"jr_z", "", "A=01", 14},
        {"jr_nc", "", "A=00", 12},
        {"jr_nc", "f=C", "A=01", 14},
        {"jr_c", "f=C", "A=00", 12},
        {"jr_c", "", "A=01", 14},
        {"call_z", "f=Z", "SP=FFF0", 27},
        {"call_z", "", "SP=FFF0", 10},
        {"call_m", "f=S", "SP=FFF0", 27},
        {"call_m", "", "SP=FFF0", 10},
        {"ret_z", "f=Z", "A=00 SP=FFF0", 28},
        {"ret_z", "", "A=01 SP=FFF0", 39},
        {"ret_pe", "f=V", "A=00 SP=FFF0", 28},
        {"ret_pe", "", "A=01 SP=FFF0", 39},
        {"call_ret", "", "SP=FFF0", 27},
        {"djnz_loop", "B=01", "B=00", 8},
        {"djnz_loop", "B=00", "B=00", 255 * 13 + 8},
        {"djnz_3", "", "B=00", 7 + 13 + 13 + 8},
        {"rst_38", "(0038)=76", "SP=FFEE PC=0038", 11},
    };
    RunTable(cases);
}

TEST_F(Instructions, JrToItselfLoops) {
    Load(0x8000, {0x18, 0xFE});
    Cpu.PC = 0x8000;
    EXPECT_EQ(Step(), 12);
    EXPECT_EQ(Cpu.PC, 0x8000);
}

TEST_F(Instructions, BitGroup) {
    LoadProgram("cb");
    const Case cases[] = {
        {"rlc_b", "B=81", "B=03 f=VC", 8},
        {"rrc_c", "C=01", "C=80 f=SC", 8},
        {"rl_d", "D=80", "D=00 f=ZVC", 8},
        {"rr_e", "E=01 f=C", "E=80 f=SC", 8},
        {"sla_h", "H=C0", "H=80 f=SC", 8},
        {"sra_a", "A=81", "A=C0 f=SVC", 8},
        {"sll_b", "B=80", "B=01 f=C", 8},
        {"srl_l", "L=01", "L=00 f=ZVC", 8},
        {"rlc_mem", "HL=9000 (9000)=80", "(9000)=01 f=C", 15},
        // BIT: a set bit 7 sets S, a clear one leaves it; C is kept.
        {"bit7_a", "A=80", "A=80 f=SH", 8},
        {"bit7_a", "A=80 f=C", "f=SHC", 8},
        {"bit7_a", "A=00 f=S", "f=ZHV", 8},
        {"bit7_a", "A=00", "f=ZHV", 8},
        {"bit0_a", "A=01 f=SZV", "f=H", 8},
        {"bit3_mem", "HL=9000 (9000)=08", "f=H", 12},
        {"bit3_mem", "HL=9000 (9000)=F7", "f=ZHV", 12},
        {"res_mem", "HL=9000 (9000)=FF", "(9000)=7F", 15},
        {"set_b", "f=SZ", "B=10 f=SZ", 8},
        {"res_a", "A=FF", "A=FE", 8},
    };
    RunTable(cases);
}

TEST_F(Instructions, ExtendedGroup) {
    LoadProgram("ed");
    bus.portAnswer = {{0x12FE, 0x80}, {0x0010, 0x00}, {0x0210, 0xAB}, {0x0110, 0xCD}};
    const Case cases[] = {
        {"in_r_c", "BC=12FE f=C", "D=80 f=SC", 12, "InByte(12FE)"},
        {"in_c", "BC=0010 A=55", "A=55 BC=0010 f=ZV", 12, "InByte(0010)"},
        {"out_c_r", "BC=1234 E=56", "BC=1234", 12, "OutByte(1234,56)"},
        {"out_c_0", "BC=1234", "BC=1234", 12, "OutByte(1234,00)"},
        {"sbc_hl_hl", "HL=1234 f=C", "HL=FFFF f=SHNC", 15},
        {"sbc_hl_hl", "HL=1234", "HL=0000 f=ZN", 15},
        {"adc_hl_bc", "HL=7FFF BC=0000 f=C", "HL=8000 f=SHV", 15},
        {"ld_nn_de", "DE=1234", "(9000)=34 (9001)=12", 20},
        {"ld_sp_nn", "(9000)=CD (9001)=AB", "SP=ABCD", 20},
        {"neg", "A=80", "A=80 f=SVNC", 8},
        {"neg", "A=00", "A=00 f=ZN", 8},
        {"neg", "A=01", "A=FF f=SHNC", 8},
        {"neg_4c", "A=01", "A=FF f=SHNC", 8},
        {"retn", "IFF2=1", "A=00 IFF1=1 IFF2=1", 35},
        {"reti", "IFF2=1", "A=00 IFF1=1 IFF2=1", 35},
        {"im_2", "", "IM=2", 8},
        {"im_4e", "IM=2", "IM=0", 8},
        {"im_76", "", "IM=1", 8},
        {"ld_i_a", "A=3B", "I=3B", 9},
        {"ld_a_i", "I=80 IFF2=1", "A=80 f=SV", 9},
        {"ld_a_i", "I=00 f=C", "A=00 f=ZC", 9},
        // R = FF, then two fetches: bit 7 stays, the low seven bits wrap.
        {"ld_r_a_r", "A=FF", "A=81 R=81 f=S", 18},
        {"ei_ld_a_r", "", "A=04 IFF1=1 IFF2=1 f=V", 17},
        {"rrd", "HL=9000 (9000)=34 A=12", "(9000)=23 A=14 f=V", 18},
        {"rld", "HL=9000 (9000)=34 A=12", "(9000)=42 A=13 f=", 18},
        {"ldi", "HL=9000 DE=A000 BC=0002 (9000)=5A f=SZHNC",
         "(A000)=5A HL=9001 DE=A001 BC=0001 f=SZVC", 16},
        {"ldir", "HL=9000 DE=A000 BC=0001 (9000)=11", "(A000)=11 BC=0000 f=", 16},
        {"ldir", "HL=9000 DE=A000 BC=0003 (9000)=11 (9001)=22 (9002)=33",
         "(A000)=11 (A001)=22 (A002)=33 HL=9003 DE=A003 BC=0000", 21 + 21 + 16},
        // BC = 0: 65536 bytes, here onto themselves.
        {"ldir", "HL=9000 DE=9000 BC=0000", "HL=9000 DE=9000 BC=0000 f=", 65535 * 21 + 16},
        {"lddr", "HL=9002 DE=A002 BC=0003 (9000)=11 (9001)=22 (9002)=33",
         "(A000)=11 (A001)=22 (A002)=33 HL=8FFF DE=9FFF BC=0000", 21 + 21 + 16},
        {"cpi", "A=33 HL=9000 BC=0002 (9000)=33 f=C", "HL=9001 BC=0001 f=ZVNC", 16},
        {"cpir", "A=33 HL=9000 BC=0010 (9000)=11 (9001)=22 (9002)=33 f=C", "HL=9003 BC=000D f=ZVNC",
         21 + 21 + 16},
        {"cpir", "A=99 HL=9000 BC=0002 (9000)=11 (9001)=22", "HL=9002 BC=0000 f=N", 21 + 16},
        {"cpdr", "A=11 HL=9002 BC=0003 (9000)=11 (9001)=22 (9002)=33", "HL=8FFF BC=0000 f=ZN",
         21 + 21 + 16},
        // Block I/O: S, Z, 5 and 3 from B; N from bit 7 of the byte; H and C
        // from the carry of the byte plus C +/- 1 (IN) or L (OUT); P/V the
        // parity of that sum's low three bits XOR B.
        {"ini", "BC=0210 HL=9000 f=SC", "(9000)=AB B=01 HL=9001 f=VN", 16, "InByte(0210)"},
        {"inir", "BC=0210 HL=9000", "(9000)=AB (9001)=CD B=00 HL=9002 f=ZVN", 21 + 16,
         "InByte(0210) InByte(0110)"},
        {"ind", "BC=0110 HL=9001", "(9001)=CD B=00 HL=9000 f=ZN", 16, "InByte(0110)"},
        // OUTI and OTIR form the port with B already decremented.
        {"outi", "BC=0110 HL=9000 (9000)=CC", "B=00 HL=9001 f=ZVN", 16, "OutByte(0010,CC)"},
        {"otir", "BC=0110 HL=9000 (9000)=CC", "B=00 HL=9001 f=ZVN", 16, "OutByte(0010,CC)"},
        {"otir", "BC=0210 HL=9000 (9000)=CC (9001)=DD", "B=00 HL=9002 f=ZN", 21 + 16,
         "OutByte(0110,CC) OutByte(0010,DD)"},
        {"otdr", "BC=0210 HL=9001 (9000)=CC (9001)=DD", "B=00 HL=8FFF f=ZHVNC", 21 + 16,
         "OutByte(0110,DD) OutByte(0010,CC)"},
        {"ed_00", "A=12 f=SC", "A=12 f=SC", 8, ""},
        {"ed_77", "A=12 f=SC", "A=12 f=SC", 8, ""},
        {"trap_fb", "", "", 8, "Trap(FB)"},
        {"trap_fc", "", "", 8, "Trap(FC)"},
        {"trap_fd", "", "", 8, "Trap(FD)"},
        {"trap_fe", "", "", 8, "Trap(FE)"},
        {"trap_ff", "", "", 8, "Trap(FF)"},
    };
    RunTable(cases);
}

// Bits 5 and 3 of F where the NMOS Z80 takes them from elsewhere than the
// result (the whole F checked): SCF and CCF from A ORed with F when the
// instruction before did not set the flags (Q), else from A alone; BIT
// n,(HL) from MEMPTR's high byte, BIT n,(IX+d) from the address's; LDI from
// bits 1 and 3 of A + the byte, CPI from A - the byte - H.
TEST_F(Instructions, BitsFiveAndThreeAsTheNmosChipSetsThem) {
    LoadProgram("alu");
    const Case alu[] = {
        {"scf_only", "A=00 F=28 Q=00", "F=29", 4}, {"scf_only", "A=00 F=28 Q=28", "F=01", 4},
        {"scf_only", "A=08 F=20 Q=20", "F=09", 4}, {"ccf_only", "A=00 F=29 Q=00", "F=38", 4},
        {"ccf_only", "A=00 F=29 Q=29", "F=10", 4},
    };
    RunTable(alu);
    LoadProgram("cb");
    const Case cb[] = {
        {"bit3_mem", "HL=9000 (9000)=08 WZ=2800", "F=38 WZ=2800", 12},
        {"bit3_mem", "HL=9000 (9000)=F7 WZ=0800", "F=5C", 12},
    };
    RunTable(cb);
    LoadProgram("index");
    const Case index[] = {
        {"bit_ix_46", "IX=07FB (0800)=01", "F=18 WZ=0800", 20},
        {"bit_ix_46", "IX=9000 (9005)=00", "F=54 WZ=9005", 20},
    };
    RunTable(index);
    LoadProgram("ed");
    const Case ed[] = {
        {"ldi", "A=00 HL=9000 DE=A000 BC=0002 (9000)=5A", "F=2C", 16},
        {"ldi", "A=00 HL=9000 DE=A000 BC=0001 (9000)=08", "F=08", 16},
        {"cpi", "A=3A HL=9000 BC=0002 (9000)=10", "F=2E", 16},
        {"cpi", "A=20 HL=9000 BC=0001 (9000)=01", "F=3A", 16},
    };
    RunTable(ed);
}

TEST_F(Instructions, TrapRoutineReturnsByPoppingPc) {
    LoadProgram("ed");
    // The routine stands in for a subroutine: it performs the RET itself.
    bus.trapAction = [this] {
        Cpu.PC = static_cast<uint16_t>(bus.memory[Cpu.SP] |
                                       bus.memory[static_cast<uint16_t>(Cpu.SP + 1)] << 8);
        Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
    };
    RunOne({"trap_call", "", "A=00 SP=FFF0", 17 + 8, "Trap(FC)"});
}

TEST_F(Instructions, IndexGroup) {
    LoadProgram("index");
    const Case cases[] = {
        {"ld_a_ix_m1", "IX=0000 (FFFF)=5A", "A=5A", 19},
        {"ld_a_ix_127", "IX=FF90 (000F)=A5", "A=A5", 19},
        {"ld_b_ix", "IX=9000 (9002)=12", "B=12", 19},
        {"ld_c_iy", "IY=9002 (9000)=34", "C=34", 19},
        {"ld_l_ix", "IX=9000 (9002)=56", "L=56 IX=9000", 19},
        {"ld_h_ix", "IX=9000 (9001)=78", "H=78 IX=9000", 19},
        {"ld_ix_r", "IX=9000 E=9A", "(9003)=9A", 19},
        {"ld_ix_n", "IX=9000", "(9003)=AA", 19},
        {"add_ix_ix", "IX=8000 f=SZVN", "IX=0000 f=SZVC", 15},
        {"add_iy_de", "IY=0FFF DE=0001", "IY=1000 f=H", 15},
        {"ld_ix_nn", "", "IX=1234", 14},
        {"ld_nn_ix", "IX=ABCD", "(9000)=CD (9001)=AB", 20},
        {"ld_iy_mem", "(9000)=34 (9001)=12", "IY=1234", 20},
        {"inc_ix", "IX=FFFF f=S", "IX=0000 f=S", 10},
        {"inc_ixh", "IX=7F00", "IX=8000 f=SHV", 8},
        {"dec_iyl", "IY=1201", "IY=1200 f=ZN", 8},
        {"ld_ixh_n", "IX=1234", "IX=5A34", 11},
        {"inc_ix_d", "IX=9000 (9002)=FF", "(9002)=00 f=ZH", 23},
        {"dec_iy_d", "IY=9001 (9000)=10", "(9000)=0F f=HN", 23},
        {"ld_ixh_ixl", "IX=1234", "IX=3434", 8},
        {"ld_b_ixh", "IX=5600", "B=56", 8},
        {"ld_iyl_a", "A=9A IY=1234", "IY=129A", 8},
        {"add_a_ixl", "A=01 IX=00FF", "A=00 f=ZHC", 8},
        {"cp_iy_d", "A=05 IY=9000 (9002)=06", "A=05 f=SHNC", 19},
        {"push_pop_ix", "IX=1234", "IY=1234 SP=FFF0", 15 + 14},
        {"ex_sp_ix", "SP=9000 (9000)=34 (9001)=12 IX=ABCD", "IX=1234 (9000)=CD (9001)=AB", 23},
        {"jp_ix", "", "A=00", 14 + 8},
        {"ld_sp_iy", "IY=4321", "SP=4321", 10},
        {"rlc_ix_d", "IX=9000 (9005)=81", "(9005)=03 B=00 IX=9000 f=VC", 23},
        {"rlc_ix_d_b", "IX=9000 (9005)=81", "(9005)=03 B=03 f=VC", 23},
        {"bit_ix_46", "IX=9000 (9005)=01 A=77", "A=77 (9005)=01 f=H", 20},
        {"bit_ix_47", "IX=9000 (9005)=01 A=77", "A=77 (9005)=01 f=H", 20},
        {"set_ix_m1", "IX=9001 (9000)=00", "(9000)=01", 23},
        {"res_iy_d_a", "IY=9000 (9002)=FF", "(9002)=7F A=7F", 23},
        // Prefix chains: the last prefix decides, each earlier costs 4
        // T-states and counts twice into R.
        {"fd_dd_21", "", "IX=1234 IY=0000 R=03", 4 + 14},
        // A prefix before an opcode without an index form: 4 T-states, then
        // the opcode as unprefixed; R counts both once.
        {"dd_3e_05", "B=10", "A=05 B=10 R=02", 4 + 7},
        {"dd_ex_de_hl", "DE=1111 HL=2222 IX=3333", "DE=2222 HL=1111 IX=3333", 4 + 4},
        {"fd_ed_neg", "A=01", "A=FF f=SHNC R=03", 4 + 8},
        {"dd_76", "", "R=02", 4 + 4},
    };
    RunTable(cases);
}

TEST_F(Instructions, PrefixBeforeHaltHalts) {
    Load(0x8000, {0xDD, 0x76});
    Cpu.PC = 0x8000;
    EXPECT_EQ(Step(), 4 + 4); // the prefix and the HALT, with nothing in between
    EXPECT_EQ(Cpu.PC, 0x8001);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Step(), 4);
        EXPECT_EQ(Cpu.PC, 0x8001); // halted on the HALT
    }
    EXPECT_EQ(Cpu.R, 5);
}

TEST_F(Instructions, RefreshCountsOpcodeFetchesAndKeepsBit7) {
    // NOP, CB 00, ED 44, DD CB 00 06, DD 21 nn nn: 1 + 2 + 2 + 2 + 2 fetches.
    Load(0x8000, {0x00, 0xCB, 0x00, 0xED, 0x44, 0xDD, 0xCB, 0x00, 0x06, 0xDD, 0x21, 0, 0});
    Cpu.PC = 0x8000;
    Cpu.R = 0xFE;
    for (int n = 0; n < 5; ++n)
        Step();
    EXPECT_EQ(Cpu.PC, 0x800D);
    EXPECT_EQ(Cpu.R, 0x80 | ((0x7E + 9) & 0x7F));
}

// The interrupt as the processor takes it, with the byte the bus answers the
// acknowledge with: IM 0 runs that RST, IM 1 goes to 0x0038, IM 2 through the
// vector; both IFFs cleared, R counts the acknowledge, MEMPTR the target.
TEST_F(Instructions, InterruptByModeAndBusByte) {
    struct Row {
        int im;
        uint8_t data;
        uint16_t target;
        int tstates;
    } rows[] = {
        {0, 0xFF, 0x0038, 13}, {0, 0xD7, 0x0010, 13}, {1, 0x00, 0x0038, 13}, {2, 0x10, 0x5678, 19}};
    for (const Row& row : rows) {
        ClearState();
        Load(0x3B10, {0x78, 0x56});
        Set("PC=8000 SP=9000 I=3B R=05 IFF1=1 IFF2=1");
        Cpu.IM = static_cast<uint8_t>(row.im);
        bus.acknowledgeWith = row.data;
        cpu.Interrupt(false);
        SCOPED_TRACE(row.im);
        Check("IFF1=0 IFF2=0 SP=8FFE (8FFE)=00 (8FFF)=80 R=06");
        EXPECT_EQ(Cpu.PC, row.target);
        EXPECT_EQ(Cpu.WZ, row.target);
        EXPECT_EQ(cpu.t, row.tstates);
    }
}

} // namespace
} // namespace qelo::test::z80
