import time
t0 = time.perf_counter()
def main():
    s = ''
    for i in range(200000):
        s = s + 'x'
main()
print("%.4f" % (time.perf_counter() - t0))
