#![doc = "Example program from the OAKBENCH demo server (no model behind it): hello world."]
use std::env;

fn main() {
    let name = env::args().nth(1).unwrap_or_else(|| String::from("world"));
    println!("Hello, {}!", name);
}
