// tests/unit/serial/serial_fixture.h: the UART driver on COM1 of the virtual PC with the
// test peer at the other end of the line, on virtual time.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/bios.h"
#include "pc/crt.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/host/serial.h"
#include "pc/hw.h"
#include "pc/handlers.h"
#include "pc/irq.h"
#include "tests/support/remote_caller.h"

class SerialTest : public ::testing::Test {
protected:
    pc::FarPtr rings{};

    void SetUp() override
    {
        pc::host::reset_empty();
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        runtime_reset();
        calibrate_delay();
        pc::host::peer_attach(1);
    }

    void TearDown() override
    {
        if (port_state.port_is_open) port_close(0);
        uart_remove();
    }

    // The driver on COM1 with rings of its own, as the port layer would set it up.
    void install(uint8_t cts_flow = 1, uint8_t irq = 4, uint16_t divisor = 12, uint8_t format = 0)
    {
        uint16_t seg = pc::far_heap_alloc(PORT_BUFFER_SIZE);
        ASSERT_NE(seg, 0);
        rings = pc::far_make(seg, 0);
        uart_init(irq, 0x3F8, rings, pc::far_add(rings, UART_RX_SIZE), UART_RX_SIZE, UART_TX_SIZE, cts_flow, 0);
        ASSERT_EQ(uart_install(divisor, format), 0);
        uart_rts_on();
        uart_dtr_on();
    }

    // A remote caller on COM1 through the port layer.
    static void open_port(int32_t port_rate = 38400, int32_t connect_rate = 38400)
    {
        remote_caller_open(port_rate, connect_rate);
        ASSERT_EQ(port_state.port_is_open, 1);
    }

    static std::string received()
    {
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = pc::host::peer_take(1, buf, sizeof buf)) > 0) s.append(buf, n);
        return s;
    }

    static void peer_send(const std::string& s) { pc::host::peer_send(1, s.data(), s.size()); }

    // Lets pending interrupts in, as any port access does.
    static void settle() { pc::port_in(0x21); }

    static std::string read_all()
    {
        std::string s;
        int c;
        while ((c = uart_getc()) >= 0) s.push_back((char)c);
        return s;
    }

    static std::string pattern(size_t n, unsigned seed = 7)
    {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; i++) s[i] = (char)((i * 31 + seed + i / 251) & 0xFF);
        return s;
    }

    static uint8_t mcr() { return pc::host::uart_regs(1).mcr; }
    static uint8_t ier() { return pc::host::uart_regs(1).ier; }
    static uint32_t ticks() { return pc::bios_ticks(); }
};
