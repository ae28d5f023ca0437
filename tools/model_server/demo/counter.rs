#![doc = "Example program from the OAKBENCH demo server (no model behind it): a counting loop."]
fn main() {
    let mut total = 0;
    for n in 1..=10 {
        total += n;
        println!("count {:>2}   running total {:>3}", n, total);
    }
}
