#![doc = "Example program from the OAKBENCH demo server (no model behind it): an LED blink."]
#![doc = "The GPIO register addresses and the clock rate are placeholders: use your board's own."]
#![no_std]
#![no_main]

use core::ptr::{read_volatile, write_volatile};
use embedded_hal::delay::DelayNs;
use embedded_hal::digital::{ErrorType, OutputPin};
use panic_halt as _;
use riscv_rt::entry;

const GPIO_OUTPUT_ENABLE: *mut u32 = 0x1001_2008 as *mut u32;
const GPIO_OUTPUT_VALUE: *mut u32 = 0x1001_200C as *mut u32;
const LED_PIN: u32 = 22;
const CPU_HZ: u64 = 16_000_000;

struct Led {
    mask: u32,
}

impl Led {
    fn new(pin: u32) -> Self {
        let mask = 1 << pin;
        unsafe { write_volatile(GPIO_OUTPUT_ENABLE, read_volatile(GPIO_OUTPUT_ENABLE) | mask) };
        Led { mask }
    }
}

impl ErrorType for Led {
    type Error = core::convert::Infallible;
}

impl OutputPin for Led {
    fn set_low(&mut self) -> Result<(), Self::Error> {
        unsafe { write_volatile(GPIO_OUTPUT_VALUE, read_volatile(GPIO_OUTPUT_VALUE) & !self.mask) };
        Ok(())
    }

    fn set_high(&mut self) -> Result<(), Self::Error> {
        unsafe { write_volatile(GPIO_OUTPUT_VALUE, read_volatile(GPIO_OUTPUT_VALUE) | self.mask) };
        Ok(())
    }
}

struct SpinDelay;

impl DelayNs for SpinDelay {
    fn delay_ns(&mut self, ns: u32) {
        let cycles = u64::from(ns) * CPU_HZ / 1_000_000_000;
        for _ in 0..cycles {
            core::hint::spin_loop();
        }
    }
}

#[entry]
fn main() -> ! {
    let mut led = Led::new(LED_PIN);
    let mut delay = SpinDelay;
    loop {
        led.set_high().ok();
        delay.delay_ms(500);
        led.set_low().ok();
        delay.delay_ms(500);
    }
}
