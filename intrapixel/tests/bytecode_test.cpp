// Programs of the byte-code layout.
