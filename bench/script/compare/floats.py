import time
t0 = time.perf_counter()
def main():
    x = 0.0
    for i in range(1, 1000001):
        x = x * 0.5 + 1.25
main()
print("%.4f" % (time.perf_counter() - t0))
