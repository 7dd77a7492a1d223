# make demo: set up, build and run the host program against simulated hardware.
# make test: set up, build and pass the tests.
# make sanitize: the tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# make helgrind: the threaded tests under valgrind's helgrind.
JOBS ?= $(shell nproc)

.PHONY: setup demo test sanitize helgrind build clean

setup:
	@sh tools/setup.sh

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

demo: build
	./build/default/bin/vantix_host
	./build/default/bin/zygige_demo

test: build
	ctest --preset default -j $(JOBS)

sanitize: setup
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

helgrind: build
	sh tools/helgrind.sh build/default

clean:
	rm -rf build
