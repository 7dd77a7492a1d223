# make demo: set up, build and run the host program against simulated hardware.
# make test: set up, build and pass the tests.
# make sanitize: the tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# make helgrind: the threaded tests under valgrind's helgrind.
# make fuzz: the fuzz targets (clang, libFuzzer), each for FUZZ_SECONDS
# seconds, FUZZ_JOBS at a time (fuzz/README.md).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

.PHONY: setup demo test sanitize helgrind fuzz build clean

setup:
	@sh tools/setup.sh

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

demo: build
	./build/default/bin/vantix_host
	./build/default/bin/zygige_demo
	./build/default/bin/calvette_demo
	[ ! -x ./build/default/bin/calvetteutil_demo ] || ./build/default/bin/calvetteutil_demo

test: build
	ctest --preset default -j $(JOBS)

sanitize: setup
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

helgrind: build
	sh tools/helgrind.sh build/default

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh tools/fuzz.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build
